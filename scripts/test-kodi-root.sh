#!/usr/bin/env bash
# The Kodi stage (tests/kodi/kodi_stage.py) in the Kodi of a Debian root: Kodi and Xvfb run
# through chroot ROOT, the fake service from this machine's own build, both on the loopback of a
# network namespace of their own. The root's /proc, /dev/pts and /dev/shm are mounted in a private
# mount namespace, so nothing stays mounted once the stage has ended, however it ended.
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

# The root's own /dev/ptmx would open the machine's terminals: the new instance's takes its place.
# shellcheck disable=SC2016 # expanded by the inner shell
exec unshare --net --mount --propagation private bash -euo pipefail -c '
  root=$1; shift
  ip link set lo up
  mount -t proc proc "$root/proc"
  mount -t devpts -o newinstance,ptmxmode=0666,mode=0620 devpts "$root/dev/pts"
  [[ -L $root/dev/ptmx ]] || mount --bind "$root/dev/pts/ptmx" "$root/dev/ptmx"
  mount -t tmpfs -o mode=1777 tmpfs "$root/dev/shm"
  exec python3 tests/kodi/kodi_stage.py "$@"' \
  test-kodi-root "$root" --zip "$zip" --fake "$fake" --root "$root" --kodi "$kodi"
