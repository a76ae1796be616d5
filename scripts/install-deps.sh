#!/usr/bin/env bash
# Installs the Debian packages that the given package-set names need, skipping those present;
# with --list, prints them instead, one line, for a Debian root to be made with.
#   install-deps.sh [--list] SET ...
# SET: build, kodi-build, repository (what scripts/publish.py runs with), test, demo, fuzz,
# browser, kodi, line (the emulated line of the line benchmarks: VDE's switch and wire filter),
# streams (a maintainer's tool, not the tests': what tests/fixtures/streams/make.sh makes the
# committed stream files with), roots (what makes a Debian root and runs a stage
# beside it: scripts/in-root.sh's ip, the Kodi driver's python3); for ARM, ARCH-build (the cross
# compiler and the :ARCH libraries the zips link), kodi-ARCH (Kodi's :ARCH add-on headers) and
# armhf (the suite's :armhf libraries and qemu-user besides), ARCH being armhf or arm64, and
# arm-roots (what makes and runs a Debian root of ARM besides roots). The :ARCH sets need the
# architecture added to dpkg first.
# libcurl is the GnuTLS build, Kodi's own: Debian's two libcurl development packages conflict, so
# every set names the same one, or each apt-get would remove what the last one installed.
set -euo pipefail

packages_for() {
  case "$1" in
    build) echo "cmake make g++ pkg-config libcurl4-gnutls-dev libjsoncpp-dev libcpp-httplib-dev libtinyxml2-dev" ;;
    test) echo "googletest libgtest-dev libgmock-dev libbenchmark-dev zip unzip python3" ;;
    demo) echo "" ;;
    armhf-build | arm64-build)
      local arch=${1%-build}
      echo "cmake pkg-config crossbuild-essential-$arch libcurl4-gnutls-dev:$arch libjsoncpp-dev:$arch" ;;
    armhf) echo "$(packages_for armhf-build) qemu-user libgtest-dev:armhf libgmock-dev:armhf libcpp-httplib-dev:armhf libtinyxml2-dev:armhf" ;;
    fuzz) echo "clang libclang-rt-14-dev libfuzzer-14-dev" ;;
    browser) echo "chromium nodejs npm" ;;
    kodi-build) echo "kodi-addons-dev" ;;
    repository) echo "python3" ;;
    kodi) echo "kodi kodi-addons-dev xvfb libgl1-mesa-dri xauth sqlite3 iproute2 python3" ;;
    streams) echo "ffmpeg fonts-dejavu-core" ;;
    line) echo "vde-switch vde-wirefilter nftables iproute2 python3" ;;
    kodi-armhf | kodi-arm64) echo "kodi-addons-dev:${1#kodi-}" ;;
    roots) echo "mmdebstrap debian-archive-keyring iproute2 python3" ;;
    arm-roots) echo "arch-test qemu-user-static binfmt-support" ;;
    *) echo "install-deps.sh: unknown package set '$1'" >&2; exit 2 ;;
  esac
}

# True when the package is installed. Once a foreign architecture is added, dpkg-query answers
# for every architecture of a name; a name without one stands for the machine's own (or "all").
native=$(dpkg --print-architecture)
installed() {
  dpkg-query -W -f='${binary:Package} ${Status}\n' "$1" 2>/dev/null |
    awk -v bare="$1" -v own="$1:$native" \
      '($1 == bare || $1 == own) && / install ok installed$/ { found = 1 } END { exit !found }'
}

# A browser or Node.js that came another way than Debian's package (its npm among them) is
# there all the same: its command is on PATH, or CHROMIUM names the browser.
command_present() {
  case "$1" in
    chromium) [[ -n ${CHROMIUM:-} && -x ${CHROMIUM:-} ]] || command -v chromium >/dev/null ;;
    nodejs) command -v node >/dev/null ;;
    npm) command -v npm >/dev/null ;;
    *) false ;;
  esac
}

if [[ ${1:-} == --list ]]; then
  shift
  for set in "$@"; do packages_for "$set"; done | xargs
  exit 0
fi

missing=()
for set in "$@"; do
  for package in $(packages_for "$set"); do
    installed "$package" || command_present "$package" || missing+=("$package")
  done
done

# Installing needs root; a developer who is not root is asked through sudo.
as_root() { if ((EUID == 0)); then "$@"; else sudo "$@"; fi; }

# apt waits for another apt's locks rather than failing at once: a second test command on the
# machine, or the system's own updates, may hold them. An install waits through dpkg's own option;
# the lists' lock of apt-get update has none, so a failed update is tried again while some other
# process holds that lock.
lock_wait=${TAVRO_APT_LOCK_WAIT:-900}
apt_update() {
  local waited=0 log
  log=$(mktemp)
  until as_root env DEBIAN_FRONTEND=noninteractive apt-get update -qq 2>"$log"; do
    if ! grep -q 'Could not get lock\|Unable to lock' "$log" || ((waited >= lock_wait)); then
      cat "$log"
      rm -f "$log"
      return 1
    fi
    echo "install-deps.sh: another apt holds the package lists' lock; waiting"
    sleep 5
    waited=$((waited + 5))
  done
  cat "$log"
  rm -f "$log"
}

# Every line of the install goes to standard error: callers read a script's standard output as
# its result (the list of packages above, a root's path, a reason).
if ((${#missing[@]} > 0)); then
  {
    echo "Installing: ${missing[*]}"
    apt_update
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
      -o DPkg::Lock::Timeout="$lock_wait" "${missing[@]}"
  } >&2
fi
