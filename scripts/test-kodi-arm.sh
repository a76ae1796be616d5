#!/usr/bin/env bash
# The ARM Kodi zips inside Debian 12's own ARM Kodi, emulated by qemu-user on this x86-64
# machine: for arm64 and armhf side by side, the zip that package.sh --arch makes, run through the
# Kodi stage's cases in a Debian root that holds Kodi and what drives it (test-kodi-root.sh). Each
# runs in network and mount namespaces of its own, with the fake service from this machine's
# build, so that only the root's programs are emulated.
#   test-kodi-arm.sh [--arch arm64|armhf]... [BUILD-FOLDER]   (both; the fake from out/normal)
#   test-kodi-arm.sh --why-not   prints why this machine cannot run the stage, or nothing
# qemu's binfmt_misc entries are enabled for the stage where they are not, and binfmt_misc mounted
# in a mount namespace of the stage's own where the machine has it not. The entries are the
# kernel's, shared by every run on the machine (scripts/shared-binfmt.sh): the last run out puts
# back how the machine had them.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

why_not() {
  if ((EUID != 0)); then echo "needs root for chroot, unshare and binfmt_misc"
  elif [[ $(dpkg --print-architecture 2>/dev/null) != amd64 ]]; then echo "cross-builds on amd64 only"
  elif ! command -v unshare >/dev/null; then echo "no unshare"
  elif ! mountpoint -q /proc/sys/fs/binfmt_misc && ! grep -qw binfmt_misc /proc/filesystems; then
    echo "the kernel has no binfmt_misc"
  fi
}

arguments=("$@")
arches=()
build=
while (($# > 0)); do
  case "$1" in
    --why-not) why_not; exit 0 ;;
    --arch) [[ ${2:-} == arm64 || ${2:-} == armhf ]] ||
      { echo "test-kodi-arm.sh: --arch arm64 or --arch armhf" >&2; exit 2; }
      arches+=("$2"); shift 2 ;;
    -*) echo "usage: test-kodi-arm.sh [--arch arm64|armhf]... [BUILD-FOLDER]" >&2; exit 2 ;;
    *) build=$1; shift ;;
  esac
done
((${#arches[@]} > 0)) || arches=(arm64 armhf)
build=${build:-$root/out/normal}
reason=$(why_not)
[[ -z $reason ]] || { echo "test-kodi-arm.sh: cannot run here: $reason" >&2; exit 1; }

qemu_of() { case "$1" in arm64) echo qemu-aarch64 ;; armhf) echo qemu-arm ;; esac; }
triple_of() { case "$1" in arm64) echo aarch64-linux-gnu ;; armhf) echo arm-linux-gnueabihf ;; esac; }

# binfmt_misc, where the machine has it not, is mounted in a mount namespace that goes with the
# stage; everything after runs in it.
if ! mountpoint -q /proc/sys/fs/binfmt_misc; then
  # shellcheck disable=SC2016 # expanded by the inner shell
  exec unshare --mount --propagation private bash -euo pipefail -c \
    'mount -t binfmt_misc binfmt_misc /proc/sys/fs/binfmt_misc; exec bash "$@"' \
    test-kodi-arm "$root/scripts/test-kodi-arm.sh" "${arguments[@]}"
fi

# The stage's own runs are stopped at its end, by their PIDs, whatever happened; then it leaves the
# runs that share qemu's entries. It joins them before the packages install, since installing
# qemu-user-static may register the entries.
# shellcheck source=scripts/shared-binfmt.sh
source scripts/shared-binfmt.sh
runs=()
put_back() {
  local pid
  for pid in "${runs[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${runs[@]}"; do wait "$pid" 2>/dev/null || true; done
  binfmt_leave
}
trap put_back EXIT
entries=()
for arch in "${arches[@]}"; do entries+=("$(qemu_of "$arch")"); done
binfmt_join "${entries[@]}"
bash scripts/install-deps.sh build test roots arm-roots
binfmt_enable "${entries[@]}"

# The roots are made side by side when missing, which takes minutes under qemu; kept, they are
# taken as they are.
names=()
for arch in "${arches[@]}"; do names+=("bookworm-kodi-$arch"); done
made=$(bash scripts/debian-root.sh "${names[@]}")
mapfile -t roots <<<"$made"

# The zips that users get, and the fake service built for this machine.
for arch in "${arches[@]}"; do bash scripts/package.sh --arch "$arch"; done
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)" --target tavro-fake-service >/dev/null

# Under qemu Kodi runs three to four times slower, and two emulated Kodis share the machine: the
# driver's bounds, each a guard against a hang, are stretched by as much.
export TAVRO_KODI_BOUNDS_FACTOR=${TAVRO_KODI_BOUNDS_FACTOR:-4}
# Each case takes about four times as long here, so the ARM Kodis run those where the build or
# the speed matters: the library's load and a subscriber's session, a large catalogue on 32 bits,
# the refusal, a service up after Kodi, a quit during a slow sign-in, and the start over a slow
# line, whose race a slow Kodi meets most, and watching, whose table is one TV row and one radio
# row here, as decoding is slow under qemu. The rest is the same code, which the amd64 Kodis run.
short=subscriber_session,catalogue_at_scale,wrong_password,late_service
short+=,quit_while_sign_in_trickles,quiet_start,watching
export TAVRO_KODI_CASES=${TAVRO_KODI_CASES-$short}
export TAVRO_KODI_WATCHING=${TAVRO_KODI_WATCHING-brief}
for i in "${!arches[@]}"; do
  arch=${arches[$i]}
  zips=("$root/out/package-$arch"/pvr.tavrotv-kodi-*.zip)
  ((${#zips[@]} == 1)) || { echo "test-kodi-arm.sh: not one Kodi zip for $arch: ${zips[*]}" >&2; exit 1; }
  echo "test-kodi-arm.sh: $arch: ${zips[0]} in ${roots[$i]}"
  bash scripts/test-kodi-root.sh "${roots[$i]}" "${zips[0]}" "$build/fakeservice/tavro-fake-service" \
    "/usr/lib/$(triple_of "$arch")/kodi/kodi.bin" > >(sed -u "s/^/$arch: /") 2>&1 &
  runs+=($!)
done
failed=()
for i in "${!runs[@]}"; do wait "${runs[$i]}" || failed+=("${arches[$i]}"); done
runs=()
((${#failed[@]} == 0)) || { echo "test-kodi-arm.sh: failed in ${failed[*]}" >&2; exit 1; }
echo "test-kodi-arm.sh: passed in ${arches[*]}"
