#!/usr/bin/env bash
# The Kodi stage (tests/kodi/kodi_stage.py) in the Kodi of a Debian root: Kodi and Xvfb run
# through chroot ROOT with their home in the root's /tmp, the fake service from this machine's own
# build, both on the loopback of a network namespace of their own (scripts/in-root.sh). Nothing
# stays mounted, and nothing is left in the root, once the stage has ended.
#   test-kodi-root.sh ROOT ZIP FAKE-BINARY KODI-BIN
# KODI-BIN is the path of Kodi's binary inside ROOT, e.g. /usr/lib/x86_64-linux-gnu/kodi/kodi.bin.
# A root of another architecture runs through qemu-user's binfmt_misc entry. Needs root.
set -euo pipefail
cd "$(dirname "$0")/.."
(($# == 4)) || { echo "usage: test-kodi-root.sh ROOT ZIP FAKE-BINARY KODI-BIN" >&2; exit 2; }
root=$(realpath "$1") zip=$(realpath "$2") fake=$(realpath "$3") kodi=$4
[[ -x $root$kodi ]] || { echo "test-kodi-root.sh: no Kodi at $kodi in $root" >&2; exit 1; }
[[ -f $zip && -x $fake ]] || { echo "test-kodi-root.sh: no zip $zip or fake $fake" >&2; exit 1; }

# Kodi reaches the fake through the http_proxy that the driver sets in Kodi's environment alone.
unset no_proxy NO_PROXY http_proxy HTTP_PROXY https_proxy HTTPS_PROXY all_proxy ALL_PROXY
exec bash scripts/in-root.sh "$root" \
  python3 tests/kodi/kodi_stage.py --zip "$zip" --fake "$fake" --root "$root" --kodi "$kodi"
