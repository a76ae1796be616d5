#!/usr/bin/env bash
# Makes the Debian roots that the test stages run in, in a cache folder kept between runs, and
# prints each root's path. A root is made anew when it is missing, half made, or made from another
# list of packages; several missing roots are made side by side.
#   debian-root.sh NAME ...
# NAME is SUITE-PURPOSE-ARCH, e.g. trixie-build-amd64, trixie-kodi-amd64, bookworm-kodi-arm64:
#   build  the packages that build the project and run its suite;
#   kodi   Kodi as a subscriber installs it, and only what a stage needs to drive it.
# The cache is $TAVRO_ROOTS, or ~/.cache/pvr.tavrotv/roots. A foreign architecture needs qemu's
# binfmt_misc entry enabled while its root is made. Needs root.
set -euo pipefail
cd "$(dirname "$0")/.."
cache=${TAVRO_ROOTS:-${XDG_CACHE_HOME:-$HOME/.cache}/pvr.tavrotv/roots}

packages_of() { # PURPOSE
  case "$1" in
    build) bash scripts/install-deps.sh --list build test kodi-build ;;
    kodi) echo "kodi xvfb xauth libgl1-mesa-dri sqlite3 python3 iproute2" ;;
    *) echo "debian-root.sh: unknown purpose '$1' (build or kodi)" >&2; return 2 ;;
  esac
}

# The Debian registry that the machine's own apt sources name: the address that serves the
# machine's own suite's main component.
registry() {
  local own
  own=$(. /etc/os-release && echo "$VERSION_CODENAME")
  apt-cache policy | awk -v suite="$own/main" '$3 == suite && $2 ~ /^https?:/ { print $2; exit }'
}

make_root() { # NAME SUITE PURPOSE ARCH PACKAGES
  local name=$1 suite=$2 arch=$4 packages=$5 url new
  url=$(registry)
  [[ -n $url ]] || { echo "debian-root.sh: no Debian registry in the machine's apt sources" >&2; return 1; }
  new=$cache/$name.new
  rm -rf "$new"
  echo "debian-root.sh: making $name from $url" >&2
  mmdebstrap --quiet --variant=apt --arch="$arch" \
    --aptopt='APT::Install-Recommends "false"' --include="${packages// /,}" \
    "$suite" "$new" "deb [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $url $suite main" \
    >"$cache/$name.log" 2>&1 ||
    { echo "debian-root.sh: mmdebstrap failed for $name; see $cache/$name.log" >&2; return 1; }
  # Kodi's JSON-RPC server looks "localhost" up before it listens, and a fresh root has no hosts.
  printf '127.0.0.1 localhost\n::1 localhost\n' >"$new/etc/hosts"
  echo "$packages" >"$new/.tavro-packages"
  rm -rf "${cache:?}/$name"
  mv "$new" "$cache/$name"
}

mkdir -p "$cache"
chmod 700 "$cache"
# One maker at a time: a second caller waits for the first, and then finds its roots made.
exec {lock}>"$cache/.lock"
flock "$lock"
waiting=()
for name in "$@"; do
  IFS=- read -r suite purpose arch <<<"$name"
  [[ -n $suite && -n $purpose && -n $arch ]] ||
    { echo "debian-root.sh: '$name' is not SUITE-PURPOSE-ARCH" >&2; exit 2; }
  packages=$(packages_of "$purpose")
  if [[ $(cat "$cache/$name/.tavro-packages" 2>/dev/null) != "$packages" ]]; then
    bash scripts/install-deps.sh roots
    make_root "$name" "$suite" "$purpose" "$arch" "$packages" &
    waiting+=($!)
  fi
done
status=0
for job in "${waiting[@]}"; do wait "$job" || status=1; done
((status == 0)) || exit 1
for name in "$@"; do echo "$cache/$name"; done
