#!/usr/bin/env bash
# Installs what is missing, then builds and runs the whole test suite: a normal build, a build
# with AddressSanitizer and UndefinedBehaviorSanitizer that halts on the first error, the
# concurrency suite built with ThreadSanitizer, the fuzzers for a bounded time, the suite
# cross-built for 32-bit ARM under qemu-user, the guide page in headless Chromium, the Kodi
# add-on inside Debian's Kodi, Debian 13 in roots of its own (the normal suite built there, and
# the Kodi zip built here inside Debian 13's Kodi 21), and the ARM Kodi zips inside Debian 12's ARM
# Kodi under qemu-user. The normal build also makes the add-ons' zips. The last line names the
# stages that passed, and what was skipped and why.
#   test.sh [--no-fuzz] [--no-armhf] [--no-browser] [--no-kodi] [--no-debian13] [--no-kodi-arm]
# --no-armhf leaves out the stage that adds the armhf architecture to dpkg and installs the
# cross compiler, qemu-user and the :armhf packages; --no-fuzz the one that installs clang;
# --no-browser the one that installs Chromium, Node.js and npm, and puppeteer-core from npm;
# --no-kodi the one that installs Debian's Kodi 20 and Xvfb and runs the Kodi add-on in them;
# --no-debian13 the one that installs mmdebstrap and makes Debian 13 roots in a cache folder kept
# between runs (scripts/debian-root.sh), which needs root and unshare; --no-kodi-arm the one that
# adds the arm64 architecture to dpkg, installs the arm64 and armhf cross compilers, mmdebstrap and
# qemu-user-static, makes Debian 12 roots with Kodi for both in that cache folder, and mounts
# binfmt_misc for the stage where it is not.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
jobs=$(nproc)

fuzz=yes
armhf=yes
browser=yes
kodi=yes
debian13=yes
kodi_arm=yes
for option in "$@"; do
  case "$option" in
    --no-fuzz) fuzz=no ;;
    --no-armhf) armhf=no ;;
    --no-browser) browser=no ;;
    --no-kodi) kodi=no ;;
    --no-debian13) debian13=no ;;
    --no-kodi-arm) kodi_arm=no ;;
    *) echo "test.sh: unknown option $option (test.sh [--no-fuzz] [--no-armhf] [--no-browser] [--no-kodi] [--no-debian13] [--no-kodi-arm])" >&2; exit 2 ;;
  esac
done

# What the closing line tells: the stages that passed, the one running, and what was skipped.
passed=()
skipped=()
stage=
begin() { stage=$1; }
pass() { passed+=("$stage"); stage=; }
# The tests that CTest skipped in a build, each with the reason that it gave.
skipped_tests() { # STAGE BUILD-FOLDER
  local log="$2/Testing/Temporary/LastTest.log" line
  [[ -f $log ]] || return 0
  while IFS= read -r line; do
    skipped+=("$line in $1")
  done < <(awk '/: Skipped$/ { getline; reason = $0 }
                /^\[  SKIPPED \] [^ ]+ \([0-9]+ ms\)$/ { print $4 " (" reason ")" }' "$log")
}
joined() { (($# > 0)) || { echo none; return 0; }; local IFS=';'; local text="$*"; echo "${text//;/, }"; }
closing() {
  local status=$? line="test.sh: passed: $(joined "${passed[@]}")"
  if [[ -n $stage ]]; then
    line="test.sh: the $stage stage failed (exit status $status); passed before it: $(joined "${passed[@]}")"
  fi
  ((${#skipped[@]} == 0)) || line+="; skipped: $(joined "${skipped[@]}")"
  echo "$line"
}
trap closing EXIT

stage="package installation"
# With the kodi stage, Kodi's packages come first: the normal build then makes the Kodi add-on and
# its zip too, and tests them.
if [[ $kodi == yes ]]; then bash scripts/install-deps.sh build test kodi; else bash scripts/install-deps.sh build test; fi
stage=

run_suite() { # NAME CMAKE-ARGS...
  local name=$1; shift
  begin "$name"
  echo "=== $name build ==="
  cmake -S "$root" -B "$root/out/$name" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
  cmake --build "$root/out/$name" -j"$jobs"
  echo "=== $name tests ==="
  # Every test removes what it makes: the suite gets a temporary folder of its own, which must be
  # empty again after it.
  local temp left status=0
  temp=$(mktemp -d)
  TMPDIR=$temp ctest --test-dir "$root/out/$name" --output-on-failure -j"$jobs" --timeout 600 ||
    status=$?
  left=$(ls -A "$temp")
  rm -rf "$temp"
  [[ $status == 0 ]] || exit "$status"
  if [[ -n $left ]]; then
    echo "test.sh: the $name tests left behind in TMPDIR: ${left//$'\n'/ }" >&2
    exit 1
  fi
  skipped_tests "$name" "$root/out/$name"
  pass
}

# Tests point the add-on at the fake service themselves; the caller's proxy settings must
# not change where requests go.
unset no_proxy NO_PROXY http_proxy HTTP_PROXY https_proxy HTTPS_PROXY all_proxy ALL_PROXY

# The normal build is the add-on as it ships, abort bounds included. The sanitizer build shortens
# the stall and connect bounds, which shows that the bounds hold whatever their values.
run_suite normal
begin zip
echo "=== the add-on's zip ==="
cmake --build "$root/out/normal" --target package
pass
ASAN_OPTIONS=halt_on_error=1:detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  run_suite sanitize -DTAVRO_SANITIZE=ON -DTAVRO_LOW_SPEED_TIME=2 -DTAVRO_CONNECT_TIMEOUT=2

# ThreadSanitizer: the add-on, the test host and the fake service, and only the suite that calls
# the add-on from several host threads at once, the recording proxy under concurrent requests,
# and the fake's own suite, whose kept connections are served on threads of their own; the first
# race ends the run.
begin tsan
echo "=== tsan build ==="
cmake -S "$root" -B "$root/out/tsan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVRO_TSAN=ON \
  -DTAVRO_LOW_SPEED_TIME=2 -DTAVRO_CONNECT_TIMEOUT=2 >/dev/null
cmake --build "$root/out/tsan" -j"$jobs" --target concurrency_tests recording_tests kodi_parts_tests \
  fakeservice_tests
echo "=== tsan tests ==="
TSAN_OPTIONS=halt_on_error=1 \
  ctest --test-dir "$root/out/tsan" --output-on-failure -L "concurrency|recording|fakeservice" \
  --timeout 120
pass

if [[ $fuzz == yes ]]; then
  begin fuzz
  echo "=== fuzzers ==="
  bash scripts/test-fuzz.sh 30
  pass
else
  skipped+=("the fuzz stage (--no-fuzz)")
fi

if [[ $armhf == yes ]]; then
  begin armhf
  echo "=== 32-bit ARM under qemu-user ==="
  bash scripts/test-armhf.sh
  skipped_tests armhf "$root/out/armhf"
  pass
else
  skipped+=("the armhf stage (--no-armhf)")
fi

# The guide page that pvr-host writes, in Debian's Chromium, headless, driven by puppeteer-core
# from npm (tests/browser/package-lock.json), which downloads no browser of its own.
if [[ $browser == yes ]]; then
  begin browser
  echo "=== the guide page in headless Chromium ==="
  bash scripts/install-deps.sh browser
  bash tests/browser/run.sh "$root/out/normal"
  pass
else
  skipped+=("the browser stage (--no-browser)")
fi

# The Kodi add-on inside Debian's Kodi, driven through its JSON-RPC (scripts/test-kodi.sh).
if [[ $kodi == yes ]]; then
  begin kodi
  echo "=== the Kodi add-on in Kodi ==="
  bash scripts/test-kodi.sh "$root/out/normal"
  pass
else
  skipped+=("the kodi stage (--no-kodi)")
fi

# Debian 13 from this Debian 12 machine (scripts/test-debian13.sh): the normal suite built in a
# Debian 13 root, and the Kodi zip of the normal build in a root that holds only Kodi 21.
if [[ $debian13 == no ]]; then
  skipped+=("the debian13 stage (--no-debian13)")
elif ((EUID != 0)) || ! command -v unshare >/dev/null; then
  skipped+=("the debian13 stage (its roots and namespaces need root and unshare)")
else
  begin debian13
  echo "=== Debian 13: the suite, and the Kodi zip in Kodi 21 ==="
  bash scripts/test-debian13.sh "$root/out/normal"
  pass
fi

# The arm64 and armhf Kodi zips inside Debian 12's own ARM Kodi, emulated by qemu-user, side by
# side (scripts/test-kodi-arm.sh).
if [[ $kodi_arm == no ]]; then
  skipped+=("the kodi-arm stage (--no-kodi-arm)")
elif why=$(bash scripts/test-kodi-arm.sh --why-not) && [[ -n $why ]]; then
  skipped+=("the kodi-arm stage ($why)")
else
  begin kodi-arm
  echo "=== the ARM Kodi zips in Debian's ARM Kodi under qemu-user ==="
  bash scripts/test-kodi-arm.sh "$root/out/normal"
  pass
fi
