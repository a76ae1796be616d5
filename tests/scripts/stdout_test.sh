#!/usr/bin/env bash
# The scripts whose standard output another script reads as its result (install-deps.sh --list,
# debian-root.sh's roots, test-kodi-arm.sh --why-not) print that result alone, also on a machine
# that lacks every package: stand-ins for dpkg-query, apt-get, apt-cache and mmdebstrap, first on
# PATH, say that nothing is installed and chatter on standard output, and the result stays as it
# is. An install writes nothing on standard output, and waits while another apt holds the package
# lists' lock. sudo, which would drop the PATH, and sleep are stood in for as well; dpkg stays the
# machine's own.
#   stdout_test.sh SOURCE-FOLDER
# shellcheck disable=SC2016 # the stand-ins' bodies are expanded when they run
set -euo pipefail
src=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAILED: $*" >&2; failures=$((failures + 1)); }

mkdir "$work/bin"
stand_in() { # NAME BODY: a stand-in that logs its call to $work/calls, then runs BODY
  printf '#!/usr/bin/env bash\nwork=%q\necho "%s $*" >>"$work/calls"\n%s\n' "$work" "$1" "$2" >"$work/bin/$1"
  chmod +x "$work/bin/$1"
}
stand_in dpkg-query 'echo "Looking up $*..."; echo "dpkg-query: no packages found matching ${*: -1}" >&2; exit 1'
# apt-get update fails while $work/lock-held holds a count above 0, or when $work/update-fails is
# there.
stand_in apt-get 'echo "Reading package lists... Done"
if [[ $* == *update* ]]; then
  held=$(cat "$work/lock-held" 2>/dev/null || echo 0)
  if ((held > 0)); then
    echo $((held - 1)) >"$work/lock-held"
    echo "E: Could not get lock /var/lib/apt/lists/lock. It is held by process 4242 (apt-get)" >&2
    echo "E: Unable to lock directory /var/lib/apt/lists/" >&2
    exit 100
  fi
  [[ ! -e "$work/update-fails" ]] || { echo "E: Failed to fetch the lists" >&2; exit 100; }
fi
echo "Setting up $*"'
stand_in apt-cache 'echo "Package files:"
echo " 500 http://registry.invalid/debian $(. /etc/os-release && echo "$VERSION_CODENAME")/main amd64 Packages"'
stand_in mmdebstrap 'echo "I: chatter on standard output"; echo "I: and on standard error" >&2
places=(); for arg; do [[ $arg == -* ]] || places+=("$arg"); done
mkdir -p "${places[1]}/etc"'
stand_in sudo 'exec "$@"'
stand_in sleep 'true'
stand_ins=$work/bin:$PATH

# Runs a script of the checkout with or without the stand-ins; its standard output goes to
# $work/out, its standard error to $work/err.
with_stand_ins() { PATH=$stand_ins TAVRO_ROOTS=$work/roots bash "$src/scripts/$1" "${@:2}" >"$work/out" 2>"$work/err"; }
calls() { if [[ -f $work/calls ]]; then grep -c "$1" "$work/calls" || true; else echo 0; fi; }
fresh() { rm -f "$work/calls" "$work/lock-held" "$work/update-fails"; }

# The results that need no install are the same with the stand-ins as without.
for command in "install-deps.sh --list build test kodi-build" "install-deps.sh --list roots" \
  "test-kodi-arm.sh --why-not"; do
  fresh
  read -ra words <<<"$command"
  expected=$(bash "$src/scripts/${words[0]}" "${words[@]:1}" 2>/dev/null)
  with_stand_ins "${words[@]}" || fail "$command exited $? with the stand-ins: $(cat "$work/err")"
  [[ $(cat "$work/out") == "$expected" ]] || fail "$command printed '$(cat "$work/out")', not '$expected'"
done

# An install: nothing on standard output; the lists' lock is waited for, the install is told to wait
# for dpkg's locks for 15 minutes.
fresh
echo 2 >"$work/lock-held"
with_stand_ins install-deps.sh build || fail "install-deps.sh build exited $?: $(cat "$work/err")"
[[ ! -s $work/out ]] || fail "install-deps.sh build printed on standard output: $(cat "$work/out")"
grep -q '^Installing: cmake ' "$work/err" || fail "install-deps.sh build did not say what it installs"
[[ $(calls 'apt-get update') == 3 && $(calls '^sleep') == 2 ]] ||
  fail "install-deps.sh build did not wait for the lists' lock: $(cat "$work/calls")"
grep -q 'apt-get install .*-o DPkg::Lock::Timeout=900 cmake make' "$work/calls" ||
  fail "install-deps.sh build did not install with a lock time-out: $(cat "$work/calls")"

# The wait is bounded, and an update that fails for another reason than the lock fails at once.
for case in "lock held:10:99:" "no registry:900:0:yes"; do
  IFS=: read -r name wait held fails <<<"$case"
  fresh
  echo "$held" >"$work/lock-held"
  [[ -z $fails ]] || touch "$work/update-fails"
  if PATH=$stand_ins TAVRO_APT_LOCK_WAIT=$wait bash "$src/scripts/install-deps.sh" build >"$work/out" 2>"$work/err"; then
    fail "install-deps.sh build passed with the $name"
  fi
  [[ ! -s $work/out ]] || fail "install-deps.sh build printed on standard output with the $name: $(cat "$work/out")"
  expected_sleeps=$((held > 0 ? wait / 5 : 0))
  [[ $(calls '^sleep') == "$expected_sleeps" && $(calls 'apt-get install') == 0 ]] ||
    fail "install-deps.sh build with the $name: not $expected_sleeps waits and no install: $(cat "$work/calls")"
done

# debian-root.sh prints its roots' paths alone, whether it installs mmdebstrap and makes them, or
# finds them made.
for made in no yes; do
  fresh
  with_stand_ins debian-root.sh trixie-build-amd64 trixie-kodi-amd64 ||
    fail "debian-root.sh exited $? (roots made before: $made): $(cat "$work/err")"
  expected="$work/roots/trixie-build-amd64"$'\n'"$work/roots/trixie-kodi-amd64"
  [[ $(cat "$work/out") == "$expected" ]] ||
    fail "debian-root.sh (roots made before: $made) printed '$(cat "$work/out")', not its two roots"
  [[ $(calls '^mmdebstrap') == "$([[ $made == no ]] && echo 2 || echo 0)" ]] ||
    fail "debian-root.sh (roots made before: $made) ran mmdebstrap $(calls '^mmdebstrap') times"
done

((failures == 0)) || exit 1
echo "stdout_test.sh: passed"
