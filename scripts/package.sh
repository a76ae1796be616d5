#!/usr/bin/env bash
# Makes the add-on's zips for one architecture, optimised and without the tests: the Kodi zip and,
# but for arm64, the XBMC one that the same build gives; cross-built for ARM. Also the Kodi
# repository add-on's zip of that architecture, and the repository's folder of it, made anew
# (scripts/publish.py), to serve at the build's TAVRO_REPOSITORY_URL. Prints where each went and
# what it is for.
#   package.sh [--arch amd64|armhf|arm64] [BUILD-FOLDER]   (default amd64, out/package-ARCH)
# A build folder keeps the architecture it was first configured for: CMake ignores a toolchain
# given to a configured folder, so a folder of another architecture is refused.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
usage="package.sh [--arch amd64|armhf|arm64] [BUILD-FOLDER]"

arch=amd64
build=
while (($# > 0)); do
  case "$1" in
    --arch) (($# > 1)) || { echo "usage: $usage" >&2; exit 2; }; arch=$2; shift 2 ;;
    --arch=*) arch=${1#--arch=}; shift ;;
    -*) echo "usage: $usage" >&2; exit 2 ;;
    *) [[ -z $build ]] || { echo "usage: $usage" >&2; exit 2; }; build=$1; shift ;;
  esac
done
build=${build:-$root/out/package-$arch}

native=$(dpkg --print-architecture)
case "$arch" in
  "$native") toolchain= ;;
  armhf | arm64) toolchain=$root/cmake/toolchain-$arch.cmake ;;
  *) echo "package.sh: no build for '$arch' on this $native machine (amd64, armhf or arm64)" >&2; exit 2 ;;
esac

if [[ -f $build/CMakeCache.txt ]]; then
  configured=$(sed -n 's/^CMAKE_TOOLCHAIN_FILE:[A-Z]*=//p' "$build/CMakeCache.txt")
  case "$(basename "${configured:-none}")" in
    none) was=$native ;;
    toolchain-*.cmake) was=${configured##*/toolchain-} was=${was%.cmake} ;;
    *) was="the toolchain $configured" ;;
  esac
  if [[ $was != "$arch" ]]; then
    echo "package.sh: $build is configured for $was, not $arch; give $arch a build folder of its own" >&2
    exit 1
  fi
fi

as_root() { if ((EUID == 0)); then "$@"; else sudo "$@"; fi; }
if [[ -z $toolchain ]]; then
  bash scripts/install-deps.sh build kodi-build repository
else
  # The :ARCH packages need the architecture known to dpkg; install-deps.sh updates the lists.
  dpkg --print-foreign-architectures | grep -qx "$arch" || as_root dpkg --add-architecture "$arch"
  bash scripts/install-deps.sh "$arch-build" "kodi-$arch" repository
fi

configure=(-DCMAKE_BUILD_TYPE=Release -DTAVRO_BUILD_TESTS=OFF)
[[ -z $toolchain ]] || configure+=(-DCMAKE_TOOLCHAIN_FILE="$toolchain")
cmake -S "$root" -B "$build" "${configure[@]}" >/dev/null
# The folder then holds this build's zips alone, whatever an older version left there.
rm -f "$build"/pvr.tavrotv-*.zip "$build"/repository.tavrotv-*.zip
# The XBMC zip comes from CPack, where the build has the XBMC add-on: XBMC never ran on 64-bit ARM.
targets=(kodi-package)
[[ ! -f $build/CPackConfig.cmake ]] || targets+=(package)
cmake --build "$build" -j"$(nproc)" --target "${targets[@]}" >/dev/null

echo "package.sh: the $arch zips, each with one folder pvr.tavrotv/ for \"Install from zip file\":"
for zip in "$build"/pvr.tavrotv-*.zip; do
  [[ -e $zip ]] || continue
  case "$(basename "$zip")" in
    pvr.tavrotv-kodi-*) what="Kodi 20.1 and 21.2 (PVR API 8.2.0)" ;;
    *-android-*) what="XBMC on Android (PVR API 1.6.0)" ;;
    *) what="XBMC on Linux (PVR API 1.6.0)" ;;
  esac
  echo "  $zip  for $what"
done

# The repository's folder of this architecture, as publish.py fills it: served as it is, it is
# the repository that the repository add-on reads.
repository_zip=("$build"/repository.tavrotv-*-linux-*.zip)
kodi_zip=("$build"/pvr.tavrotv-kodi-*-linux-*.zip)
folder=$build/repository/${repository_zip[0]##*-linux-}
folder=${folder%.zip}
rm -rf "$build/repository"
python3 scripts/publish.py "$folder" "${repository_zip[0]}" "${kodi_zip[0]}" >/dev/null
url=$(sed -n 's/^TAVRO_REPOSITORY_URL:[A-Z]*=//p' "$build/CMakeCache.txt")
echo "package.sh: the Kodi repository of $arch, which brings the add-on's updates:"
echo "  ${repository_zip[0]}  for \"Install from zip file\", once"
echo "  $build/repository/  to serve at $url (TAVRO_REPOSITORY_URL)"
