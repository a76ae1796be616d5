#!/usr/bin/env bash
# Installs what is missing, then builds and runs the whole test suite: a normal build, a build
# with AddressSanitizer and UndefinedBehaviorSanitizer that halts on the first error, the
# concurrency suite built with ThreadSanitizer, the fuzzers for a bounded time, and the suite
# cross-built for 32-bit ARM under qemu-user. The normal build also makes the add-on's zip.
#   test.sh [--no-fuzz] [--no-armhf]
# --no-armhf leaves out the stage that adds the armhf architecture to dpkg and installs the
# cross compiler, qemu-user and the :armhf packages; --no-fuzz the one that installs clang.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
jobs=$(nproc)

fuzz=yes
armhf=yes
for option in "$@"; do
  case "$option" in
    --no-fuzz) fuzz=no ;;
    --no-armhf) armhf=no ;;
    *) echo "test.sh: unknown option $option (test.sh [--no-fuzz] [--no-armhf])" >&2; exit 2 ;;
  esac
done

bash scripts/install-deps.sh build test

run_suite() { # NAME CMAKE-ARGS...
  local name=$1; shift
  echo "=== $name build ==="
  cmake -S "$root" -B "$root/out/$name" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
  cmake --build "$root/out/$name" -j"$jobs"
  echo "=== $name tests ==="
  ctest --test-dir "$root/out/$name" --output-on-failure -j"$jobs" --timeout 600
}

# Tests point the add-on at the fake service themselves; the caller's proxy settings must
# not change where requests go.
unset no_proxy NO_PROXY http_proxy HTTP_PROXY https_proxy HTTPS_PROXY all_proxy ALL_PROXY

# The normal build is the add-on as it ships, abort bounds included. The sanitizer build shortens
# the stall and connect bounds, which shows that the bounds hold whatever their values.
run_suite normal
echo "=== the add-on's zip ==="
cmake --build "$root/out/normal" --target package
ASAN_OPTIONS=halt_on_error=1:detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  run_suite sanitize -DTAVRO_SANITIZE=ON -DTAVRO_LOW_SPEED_TIME=2 -DTAVRO_CONNECT_TIMEOUT=2

# ThreadSanitizer: the add-on, the test host and the fake service, and only the suite that calls
# the add-on from several host threads at once; the first race ends the run.
echo "=== tsan build ==="
cmake -S "$root" -B "$root/out/tsan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVRO_TSAN=ON \
  -DTAVRO_LOW_SPEED_TIME=2 -DTAVRO_CONNECT_TIMEOUT=2 >/dev/null
cmake --build "$root/out/tsan" -j"$jobs" --target concurrency_tests
echo "=== tsan tests ==="
TSAN_OPTIONS=halt_on_error=1 \
  ctest --test-dir "$root/out/tsan" --output-on-failure -L concurrency --timeout 120

if [[ $fuzz == yes ]]; then
  echo "=== fuzzers ==="
  bash scripts/test-fuzz.sh 30
fi

if [[ $armhf == yes ]]; then
  echo "=== 32-bit ARM under qemu-user ==="
  bash scripts/test-armhf.sh
fi
