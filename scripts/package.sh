#!/usr/bin/env bash
# Makes the add-on's zips, optimised and without the tests: one for each media center this
# machine builds for. Prints where each zip went and what it is for.
#   package.sh [BUILD-FOLDER]   (default out/package)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=${1:-$root/out/package}

bash scripts/install-deps.sh build kodi-build
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DTAVRO_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target package kodi-package >/dev/null

echo "package.sh: the zips, each with one folder pvr.tavrotv/ for \"Install from zip file\":"
for zip in "$build"/pvr.tavrotv-*.zip; do
  [[ -e $zip ]] || continue
  case "$(basename "$zip")" in
    *-kodi-*) what="Kodi 20 and 21 (PVR API 8.2.0)" ;;
    *-android-*) what="XBMC on Android (PVR API 1.6.0)" ;;
    *) what="XBMC on Linux (PVR API 1.6.0)" ;;
  esac
  echo "  $zip  for $what"
done
