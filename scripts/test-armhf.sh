#!/usr/bin/env bash
# Cross-builds the whole project for 32-bit ARM (armhf) into out/armhf and runs its test suite
# under qemu-user: a long of 32 bits, an unsigned char and strict alignment.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
jobs=$(nproc)

# The :armhf packages need the architecture known to dpkg; install-deps.sh updates the lists.
dpkg --print-foreign-architectures | grep -qx armhf ||
  if ((EUID == 0)); then dpkg --add-architecture armhf; else sudo dpkg --add-architecture armhf; fi
bash scripts/install-deps.sh build test armhf
# The Kodi 20 front end is cross-built as well when Kodi's armhf add-on headers install; it is
# loaded in Kodi on x86-64 only.
bash scripts/install-deps.sh kodi-armhf ||
  echo "test-armhf.sh: kodi-addons-dev:armhf did not install; the Kodi front end is not cross-built"

# Tests point the add-on at the fake service themselves.
unset no_proxy NO_PROXY http_proxy HTTP_PROXY https_proxy HTTPS_PROXY all_proxy ALL_PROXY

echo "=== armhf build ==="
cmake -S "$root" -B "$root/out/armhf" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-armhf.cmake" >/dev/null
cmake --build "$root/out/armhf" -j"$jobs"
echo "=== armhf tests (qemu-user) ==="
ctest --test-dir "$root/out/armhf" --output-on-failure -j"$jobs" --timeout 600
