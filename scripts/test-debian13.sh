#!/usr/bin/env bash
# The Debian 13 stage, from a Debian 12 machine, in two Debian 13 roots (scripts/debian-root.sh):
# in the build root, the checkout builds warning-free with Debian 13's compiler and libraries, and
# its normal suite passes; in the Kodi root, which holds only Kodi 21 and the stage's own tools,
# the Kodi zip built on this machine passes the Kodi stage (scripts/test-kodi-root.sh).
#   test-debian13.sh [BUILD-FOLDER]   (this machine's normal build, default out/normal: the zip
#                                      and the fake service; configured and built if needed)
# Each step runs in namespaces of its own (scripts/in-root.sh). The checkout is mounted read-only
# in the build root, and builds on the root's fresh /tmp, which goes with the step. Needs root.
set -euo pipefail
cd "$(dirname "$0")/.."
src=$(pwd)
build=${1:-$src/out/normal}
jobs=$(nproc)

# What makes the roots and runs beside them, and the Kodi zip's build; debian-root.sh installs its
# own only when it makes a root.
bash scripts/install-deps.sh build kodi-build roots
mapfile -t roots < <(bash scripts/debian-root.sh trixie-build-amd64 trixie-kodi-amd64)
((${#roots[@]} == 2)) || { echo "test-debian13.sh: the Debian 13 roots were not made" >&2; exit 1; }

# Tests point the add-on at the fake service themselves.
unset no_proxy NO_PROXY http_proxy HTTP_PROXY https_proxy HTTPS_PROXY all_proxy ALL_PROXY

echo "=== the normal build and suite in Debian 13 ==="
# Every test removes what it makes: the suite's TMPDIR must be empty again after it.
# shellcheck disable=SC2016 # expanded by the inner shells
bash scripts/in-root.sh "${roots[0]}" bash -euo pipefail -c '
  root=$TAVRO_ROOT
  mkdir "$root/tmp/src" "$root/tmp/build" "$root/tmp/tests"
  mount --bind -o ro "$1" "$root/tmp/src"
  chroot "$root" env -i HOME=/root PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 \
    bash -euo pipefail -c "
      cmake -S /tmp/src -B /tmp/build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
      cmake --build /tmp/build -j$2 2>&1 | tee /tmp/build.log
      if grep \"warning:\" /tmp/build.log; then
        echo \"test-debian13.sh: the build in Debian 13 warned\" >&2
        exit 1
      fi
      TMPDIR=/tmp/tests ctest --test-dir /tmp/build --output-on-failure -j$2 --timeout 600
      left=\$(ls -A /tmp/tests)
      [[ -z \$left ]] || { echo \"test-debian13.sh: the tests left in TMPDIR: \$left\" >&2; exit 1; }"
' debian13-build "$src" "$jobs"

echo "=== the Kodi zip built on Debian 12 in Debian 13's Kodi ==="
cmake -S "$src" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$jobs" --target kodi-package tavro-fake-service >/dev/null
zips=("$build"/pvr.tavrotv-kodi-*-linux-*.zip)
if ((${#zips[@]} != 1)) || [[ ! -f ${zips[0]} ]]; then
  echo "test-debian13.sh: not one Kodi zip in $build: ${zips[*]}" >&2
  exit 1
fi
bash scripts/test-kodi-root.sh "${roots[1]}" "${zips[0]}" "$build/fakeservice/tavro-fake-service" \
  /usr/lib/x86_64-linux-gnu/kodi/kodi.bin
