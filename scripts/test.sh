#!/usr/bin/env bash
# Installs what is missing, then builds and runs the whole test suite: a normal build and a
# build with AddressSanitizer and UndefinedBehaviorSanitizer that halts on the first error.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
jobs=$(nproc)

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

run_suite normal
ASAN_OPTIONS=halt_on_error=1:detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  run_suite sanitize -DTAVRO_SANITIZE=ON
