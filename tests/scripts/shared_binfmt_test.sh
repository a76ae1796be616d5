#!/usr/bin/env bash
# Runs of a stage that share qemu's binfmt_misc entries (scripts/shared-binfmt.sh), overlapping:
# the entries stay as the runs need them until the last run out, which puts back how the machine
# had them, also after a run that was killed, and removes those recorded as absent. The kernel's
# entries are stood in for by files in a folder of the test's own, the locks kept beside them.
#   shared_binfmt_test.sh SOURCE-FOLDER
set -euo pipefail
src=$1
work=$(mktemp -d)
runs=()
cleanup() {
  local pid
  for pid in "${runs[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait
  rm -rf "$work"
}
trap cleanup EXIT
export TAVRO_BINFMT_DIR=$work/binfmt TAVRO_BINFMT_LOCKS=$work/locks
mkdir "$work/binfmt"
failures=0
fail() { echo "FAILED: $*" >&2; failures=$((failures + 1)); }

# A run is a process of its own, which holds its locks as the stage does and carries out each
# command it reads ("join ENTRY...", "enable ENTRY...", "leave"), answering "done".
declare -A to from pid_of
start_run() { # NAME
  mkfifo "$work/$1.in" "$work/$1.out"
  # shellcheck disable=SC2016 # expanded by the run's shell
  bash -euo pipefail -c '
    source "$1/scripts/shared-binfmt.sh"
    # The kernel, as files: 1 and 0 switch an entry, -1 removes it, a registration enables it.
    binfmt_write() {
      case "$2" in 1) echo enabled >"$binfmt_dir/$1" ;; 0) echo disabled >"$binfmt_dir/$1" ;;
                  -1) rm "$binfmt_dir/$1" ;; esac
    }
    binfmt_register() { echo enabled >"$binfmt_dir/$1"; }
    while read -r command entries; do "binfmt_$command" $entries; echo done; done
  ' run "$src" <"$work/$1.in" >"$work/$1.out" &
  pid_of[$1]=$!
  runs+=($!)
  local fd
  exec {fd}>"$work/$1.in"
  to[$1]=$fd
  exec {fd}<"$work/$1.out"
  from[$1]=$fd
}
tell() { # NAME COMMAND [ENTRY...]
  local answer=
  echo "${*:2}" >&"${to[$1]}"
  read -r answer <&"${from[$1]}" || true
  [[ $answer == "done" ]] || fail "run $1 did not carry out: ${*:2}"
}
machine_has() { # ENTRY=STATE... (STATE enabled, disabled or absent)
  local pair entry state now
  for pair in "$@"; do
    entry=${pair%=*} state=${pair#*=} now=absent
    [[ -f $work/binfmt/$entry ]] && now=$(head -n1 "$work/binfmt/$entry")
    [[ $now == "$state" ]] || fail "$CASE: $entry is $now, not $state"
  done
}

# Two runs that overlap, each with entries of its own and one they share.
CASE="two runs"
echo disabled >"$work/binfmt/qemu-arm"
echo enabled >"$work/binfmt/qemu-mips"
start_run a
start_run b
tell a join qemu-aarch64 qemu-arm
tell a enable qemu-aarch64 qemu-arm
tell b join qemu-arm qemu-mips
tell b enable qemu-arm qemu-mips
machine_has qemu-aarch64=enabled qemu-arm=enabled qemu-mips=enabled
tell a leave
CASE="the first run out"
machine_has qemu-aarch64=enabled qemu-arm=enabled qemu-mips=enabled
tell b leave
CASE="the last run out"
machine_has qemu-aarch64=absent qemu-arm=disabled qemu-mips=enabled
[[ ! -e $work/locks.state ]] || fail "$CASE: the record is left: $(cat "$work/locks.state")"

# A run killed on the way leaves its record to the next run, whose end puts it back.
CASE="after a killed run"
start_run c
tell c join qemu-aarch64
tell c enable qemu-aarch64
kill -9 "${pid_of[c]}"
wait "${pid_of[c]}" 2>/dev/null || true
start_run d
tell d join qemu-aarch64
tell d enable qemu-aarch64
machine_has qemu-aarch64=enabled
tell d leave
machine_has qemu-aarch64=absent qemu-arm=disabled

# A run that needs no entry of its own (a fresh machine's root) records as absent those that its
# packages registered meanwhile; they go with the last run out, here after another run's.
CASE="entries registered meanwhile"
start_run f
start_run g
tell f join
tell g join qemu-aarch64
tell g enable qemu-aarch64
echo enabled >"$work/binfmt/qemu-mips64"
tell f record_absent qemu-aarch64 qemu-mips64
tell f leave
machine_has qemu-aarch64=enabled qemu-mips64=enabled
tell g leave
machine_has qemu-aarch64=absent qemu-mips64=absent qemu-mips=enabled

((failures == 0)) || exit 1
echo "shared_binfmt_test.sh: passed"
