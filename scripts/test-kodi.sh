#!/usr/bin/env bash
# The Kodi add-on inside this machine's Debian Kodi, under Xvfb with software GL and a null sound
# device, asserted through Kodi's JSON-RPC: channels, groups, guide, a tune, an expiring
# session, a wrong password, a clean quit, a service that misbehaves for a while, and an update
# from the add-on's repository (tests/kodi/kodi_stage.py, tests/kodi/misbehaving_service.py,
# tests/kodi/repository_update.py). Where the machine lets
# it, Kodi, Xvfb and the fake service run in a network namespace that holds only loopback.
#   test-kodi.sh [BUILD-FOLDER]   (default out/normal, configured and built if needed)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=${1:-$root/out/normal}

bash scripts/install-deps.sh build test kodi
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)" --target kodi-package tavro-fake-service

# Kodi reaches the fake through the http_proxy that the driver sets in Kodi's environment alone.
unset no_proxy NO_PROXY http_proxy HTTP_PROXY https_proxy HTTPS_PROXY all_proxy ALL_PROXY

namespace=tavro-kodi-$$
inside=()
if ip netns add "$namespace" 2>/dev/null; then
  trap 'ip netns delete "$namespace" 2>/dev/null || true' EXIT
  ip netns exec "$namespace" ip link set lo up
  inside=(ip netns exec "$namespace")
  echo "test-kodi.sh: Kodi runs in network namespace $namespace, which holds only loopback"
else
  echo "test-kodi.sh: no network namespace on this machine (ip netns add needs root);" \
    "Kodi runs on the machine's network and reaches the fake through its proxy setting"
fi
zips=("$build"/pvr.tavrotv-kodi-*-linux-*.zip)
if ((${#zips[@]} != 1)) || [[ ! -f ${zips[0]} ]]; then
  echo "test-kodi.sh: not one Kodi zip in $build: ${zips[*]}" >&2
  exit 1
fi
"${inside[@]}" python3 tests/kodi/kodi_stage.py --zip "${zips[0]}" \
  --fake "$build/fakeservice/tavro-fake-service"
