#!/usr/bin/env bash
# The test command on a fresh machine. A minimal Debian 12 root, made with mmdebstrap, holds only
# what the README says a machine needs before its commands run (Debian 12 with git and
# ca-certificates; sudo is not needed as root), and a fresh clone of this checkout's HEAD, whose
# test command then runs in it as CI runs it (CI=true bash .ci/run), as root: it installs every
# package itself, and makes every nested Debian root in the root's own HOME cache.
#   test-fresh.sh [--keep] [COMMAND...]
# --keep leaves the root in place, and says where; COMMAND runs in the clone instead of
# bash .ci/run (bash scripts/test.sh --no-kodi-arm, say).
# The root gets the machine's apt configuration (/etc/apt, read-only), so that its apt reaches the
# registry as the machine's does, its certificate authorities (installed in the root by
# update-ca-certificates), its npm set-up (/etc/npmrc and ~/.npmrc, read-only), resolv.conf and
# hosts. It runs in mount and PID namespaces of its own, where / is a mount point (ip netns exec
# needs one) and the root has its proc, sys, dev with a pts and a shm of its own, a tmpfs /tmp and
# /run, the machine's /run/lock (the kodi-arm stage's locks are the machine's) and binfmt_misc
# (the kernel's, shared); nothing stays mounted, or running, after it. Needs root.
set -euo pipefail
cd "$(dirname "$0")/.."
src=$(pwd)
keep=no
[[ ${1:-} != --keep ]] || { keep=yes; shift; }
[[ ${1:-} != -* ]] || { echo "usage: test-fresh.sh [--keep] [COMMAND...]" >&2; exit 2; }
command=("$@")
((${#command[@]} > 0)) || command=(bash .ci/run)
((EUID == 0)) || { echo "test-fresh.sh: needs root, for mmdebstrap, chroot and namespaces" >&2; exit 1; }
begun=$SECONDS
elapsed() { local s=$((SECONDS - begun)); echo "$((s / 60)) min $((s % 60)) s"; }
head=$(git rev-parse HEAD)
bash scripts/install-deps.sh roots

# The Debian registry that the machine's own apt sources name, as debian-root.sh finds it.
suite=bookworm
url=$(apt-cache policy | awk -v suite="$suite/main" '$3 == suite && $2 ~ /^https?:/ { print $2; exit }')
[[ -n $url ]] || { echo "test-fresh.sh: no Debian 12 registry in the machine's apt sources" >&2; exit 1; }

fresh=$(mktemp -d /var/tmp/pvr.tavrotv-fresh.XXXXXX)
work=$(mktemp -d)
chmod 755 "$fresh"
# The root goes once nothing is mounted in it any more, which the mount namespace's end sees to.
# shellcheck disable=SC2317 # run by the trap
remove_root() {
  rm -rf "$work"
  if [[ $keep == yes ]]; then
    echo "test-fresh.sh: the root is kept in $fresh"
  elif grep -qF " $fresh" /proc/self/mountinfo; then
    echo "test-fresh.sh: $fresh still has mounts; it is left in place" >&2
  else
    rm -rf --one-file-system "$fresh"
  fi
}
trap remove_root EXIT

echo "test-fresh.sh: making a Debian 12 root with git and ca-certificates in $fresh, from $url"
hooks=()
if [[ -d /usr/local/share/ca-certificates ]]; then
  hooks+=(--customize-hook='copy-in /usr/local/share/ca-certificates /usr/local/share')
fi
# shellcheck disable=SC2016 # expanded by mmdebstrap
hooks+=(--customize-hook='chroot "$1" update-ca-certificates')
mmdebstrap --quiet --variant=minbase --include=git,ca-certificates \
  --aptopt='APT::Install-Recommends "false"' "${hooks[@]}" \
  "$suite" "$fresh" "deb [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $url $suite main" \
  >"$work/mmdebstrap.log" 2>&1 ||
  { cat "$work/mmdebstrap.log" >&2; echo "test-fresh.sh: mmdebstrap failed" >&2; exit 1; }
cp /etc/hosts "$fresh/etc/hosts"
for file in /etc/resolv.conf /etc/npmrc /root/.npmrc; do
  if [[ -f $file ]]; then
    rm -f "$fresh$file"
    touch "$fresh$file"
    echo "$file" >>"$work/binds"
  fi
done
git clone -q --no-hardlinks "$src" "$fresh/root/pvr.tavrotv"
git -C "$fresh/root/pvr.tavrotv" checkout -q --detach "$head"
echo "test-fresh.sh: the root is made ($(elapsed)); ${command[*]} of $head runs in it"

# The kernel's binfmt_misc entries are the machine's, whatever the root: those that the root's
# packages registered (qemu-user-static's, python3's) go again once the last run that shares them
# is out (scripts/shared-binfmt.sh), as the kodi-arm stage's own do.
# shellcheck disable=SC2016 # expanded by the inner shell
TAVRO_FRESH=$fresh TAVRO_BINDS=$work/binds TAVRO_SOURCE=$src unshare --mount --pid --fork --propagation private \
  bash -euo pipefail -c '
  root=$TAVRO_FRESH
  read_only() { mount --bind "$1" "$2"; mount -o remount,bind,ro "$2"; }
  mount --bind "$root" "$root"
  mount -t proc proc "$root/proc"
  mount --rbind /sys "$root/sys"
  mount --rbind /dev "$root/dev"
  mount -t devpts -o newinstance,ptmxmode=0666,mode=0620 devpts "$root/dev/pts"
  mount --bind "$root/dev/pts/ptmx" "$root/dev/ptmx"
  mount -t tmpfs -o mode=1777 tmpfs "$root/dev/shm"
  mount -t tmpfs -o mode=1777 tmpfs "$root/tmp"
  mount -t tmpfs -o mode=755 tmpfs "$root/run"
  mkdir "$root/run/lock"
  mount --bind /run/lock "$root/run/lock"
  mount -t binfmt_misc binfmt_misc "$root/proc/sys/fs/binfmt_misc"
  read_only /etc/apt "$root/etc/apt"
  if [[ -f $TAVRO_BINDS ]]; then
    while read -r file; do read_only "$file" "$root$file"; done <"$TAVRO_BINDS"
  fi
  export TAVRO_BINFMT_DIR=$root/proc/sys/fs/binfmt_misc
  source "$TAVRO_SOURCE/scripts/shared-binfmt.sh"
  before=$(ls "$binfmt_dir")
  binfmt_join
  status=0
  chroot "$root" env -i HOME=/root LANG=C.UTF-8 CI=true \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    bash -c "cd /root/pvr.tavrotv && exec \"\$@\" </dev/null" fresh "$@" \
    {binfmt_users_fd}>&- || status=$?
  registered=()
  for format in "$root"/usr/share/binfmts/*; do
    [[ ! -f $format ]] || grep -qx "${format##*/}" <<<"$before" || registered+=("${format##*/}")
  done
  binfmt_record_absent "${registered[@]}"
  binfmt_leave
  exit "$status"
' fresh-root "${command[@]}" 2>&1 | tee "$work/run.log" || status=$?
closing=$(grep '^test.sh: ' "$work/run.log" | tail -n1 || true)
echo "test-fresh.sh: ${closing:-the test command printed no closing line}"
echo "test-fresh.sh: $(elapsed) in all"
exit "${status:-0}"
