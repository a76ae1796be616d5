# shellcheck shell=bash
# qemu's binfmt_misc entries belong to the kernel, one set for the whole machine, whatever the
# mount namespace or root a run is in: every run of a stage that needs them shares them, and the
# last run out puts back how the machine had them. Sourced by the stage:
#   binfmt_join ENTRY...    joins the runs that use the entries and, for each entry that no run has
#                           recorded yet, records how the machine has it: enabled, disabled or
#                           absent (call it before the packages install: their own installation
#                           may register an entry)
#   binfmt_enable ENTRY...  enables each entry that is not (update-binfmts --enable when absent)
#   binfmt_record_absent ENTRY...
#                           records entries as absent, for each that no run has recorded yet:
#                           those that a run of the runs' life found missing when it joined
#   binfmt_leave            leaves; when no other run holds the users' lock, puts back what the
#                           record holds and drops it
# The locks and the record live under the machine's /run/lock ($TAVRO_BINFMT_LOCKS), which a root
# that runs the stage binds in: .lock is the mutex that a run's start and end take one at a time,
# .users the lock that every run holds shared for its life, .state the record. A record that a run
# killed on the way left behind is taken over by the next run. binfmt_misc must be mounted at
# $binfmt_dir.
binfmt_dir=${TAVRO_BINFMT_DIR:-/proc/sys/fs/binfmt_misc}
binfmt_locks=${TAVRO_BINFMT_LOCKS:-/run/lock/pvr.tavrotv-binfmt}
binfmt_users_fd=

binfmt_state() { # ENTRY
  local first=
  [[ -f $binfmt_dir/$1 ]] && first=$(head -n1 "$binfmt_dir/$1")
  case "$first" in enabled | disabled) echo "$first" ;; *) echo absent ;; esac
}
# 1 enables an entry, 0 disables it, -1 removes it.
binfmt_write() { echo "$2" >"$binfmt_dir/$1"; }
binfmt_register() { update-binfmts --enable "$1"; }

binfmt_lock_mutex() {
  exec {binfmt_mutex_fd}>>"$binfmt_locks.lock"
  flock -x "$binfmt_mutex_fd"
}
binfmt_unlock_mutex() { exec {binfmt_mutex_fd}>&-; }

binfmt_join() {
  local entry
  binfmt_lock_mutex
  exec {binfmt_users_fd}>>"$binfmt_locks.users"
  flock -s "$binfmt_users_fd"
  for entry in "$@"; do
    grep -qs "^$entry " "$binfmt_locks.state" ||
      echo "$entry $(binfmt_state "$entry")" >>"$binfmt_locks.state"
  done
  binfmt_unlock_mutex
}

binfmt_record_absent() {
  local entry
  binfmt_lock_mutex
  for entry in "$@"; do
    grep -qs "^$entry " "$binfmt_locks.state" || echo "$entry absent" >>"$binfmt_locks.state"
  done
  binfmt_unlock_mutex
}

binfmt_enable() {
  local entry status=0
  binfmt_lock_mutex
  for entry in "$@"; do
    case "$(binfmt_state "$entry")" in
      enabled) ;;
      disabled) binfmt_write "$entry" 1 || status=1 ;;
      absent) binfmt_register "$entry" || status=1 ;;
    esac
  done
  binfmt_unlock_mutex
  return "$status"
}

binfmt_leave() {
  [[ -n $binfmt_users_fd ]] || return 0
  local entry was
  binfmt_lock_mutex
  flock -u "$binfmt_users_fd"
  # Under the mutex no run joins meanwhile: the exclusive lock is had only by the last run out.
  if flock -xn "$binfmt_users_fd"; then
    if [[ -f $binfmt_locks.state ]]; then
      while read -r entry was; do
        case "$was:$(binfmt_state "$entry")" in
          absent:absent | disabled:disabled | disabled:absent | enabled:*) ;;
          absent:*) binfmt_write "$entry" -1 || echo "binfmt_misc: $entry stays registered" >&2 ;;
          disabled:*) binfmt_write "$entry" 0 || echo "binfmt_misc: $entry stays enabled" >&2 ;;
        esac
      done <"$binfmt_locks.state"
    fi
    rm -f "$binfmt_locks.state"
  fi
  exec {binfmt_users_fd}>&-
  binfmt_users_fd=
  binfmt_unlock_mutex
}
