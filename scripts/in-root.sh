#!/usr/bin/env bash
# Runs a command on this machine beside a Debian root, in namespaces of its own: a network
# namespace that holds only loopback, and a private mount namespace in which the root has its
# /proc, a /dev/pts of its own (and the /dev/ptmx of it), a /dev/shm and a fresh /tmp. The command
# reaches into the root with chroot ROOT; nothing stays mounted once it has ended, however it ended.
#   in-root.sh ROOT COMMAND [ARG...]   (ROOT is exported to the command as TAVRO_ROOT)
# Needs root, and unshare from util-linux.
set -euo pipefail
(($# >= 2)) || { echo "usage: in-root.sh ROOT COMMAND [ARG...]" >&2; exit 2; }
root=$(realpath "$1")
shift
[[ -d $root/proc && -d $root/dev/pts && -d $root/tmp ]] ||
  { echo "in-root.sh: $root is not a Debian root" >&2; exit 1; }

# The root's own /dev/ptmx would open the machine's terminals: the new instance's takes its place.
# shellcheck disable=SC2016 # expanded by the inner shell
TAVRO_ROOT=$root exec unshare --net --mount --propagation private bash -euo pipefail -c '
  root=$TAVRO_ROOT
  ip link set lo up
  mount -t proc proc "$root/proc"
  mount -t devpts -o newinstance,ptmxmode=0666,mode=0620 devpts "$root/dev/pts"
  [[ -L $root/dev/ptmx ]] || mount --bind "$root/dev/pts/ptmx" "$root/dev/ptmx"
  mount -t tmpfs -o mode=1777 tmpfs "$root/dev/shm"
  mount -t tmpfs -o mode=1777 tmpfs "$root/tmp"
  exec "$@"' in-root "$@"
