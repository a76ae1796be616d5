#!/usr/bin/env bash
# The zap-time benchmark (scripts/bench.sh --zap): Player.Open to Kodi's Player.OnAVStart, 10
# tunes with the session fresh and 10 with it expired before each (bench/line/zap_bench.py), in
# the machine's Kodi 20.1, on loopback (Kodi and the fake in a network namespace of loopback
# alone) and over the emulated line of 25 ms each way (bench/line/line.sh). Prints a line per
# case and the table of medians and spreads, also written to out/bench/zap.md (the tunes to
# out/bench/zap-runs.json). What it makes is removed at the end, whatever failed.
#   zap.sh [--tunes N] [--zip ZIP]   (default 10 tunes, and the Kodi zip of out/bench, built
#                                    here; ZIP times another build's add-on, with this fake).
# Needs root. About 2 minutes.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$(pwd)
build="$root/out/bench"
tunes=10
zip=
while (($#)); do
  case "$1" in
    --tunes)
      [[ ${2:-} =~ ^[1-9][0-9]*$ ]] || { echo "zap.sh: --tunes needs a count" >&2; exit 2; }
      tunes=$2
      shift 2
      ;;
    --zip)
      [[ -f ${2:-} ]] || { echo "zap.sh: --zip needs a Kodi zip" >&2; exit 2; }
      zip=$(realpath "$2")
      shift 2
      ;;
    *) echo "zap.sh: unknown option $1 (bench.sh --zap [--tunes N] [--zip ZIP])" >&2; exit 2 ;;
  esac
done
((EUID == 0)) || { echo "zap.sh: needs root (network namespaces and taps): use sudo" >&2; exit 2; }

bash scripts/install-deps.sh build test kodi line
echo "zap: building a Release tree in out/bench" >&2
mkdir -p "$build"
{
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release
  cmake --build "$build" -j"$(nproc)" --target kodi-package tavro-fake-service
} >"$build/zap-build.txt" 2>&1 || { tail -n 20 "$build/zap-build.txt" >&2; exit 1; }
zips=("$build"/pvr.tavrotv-kodi-*-linux-x86_64.zip)
[[ -z $zip ]] || zips=("$zip")
[[ -f ${zips[0]} ]] || { echo "zap.sh: no Kodi zip in $build" >&2; exit 1; }
echo "zap: the add-on of ${zips[0]}" >&2
unset no_proxy NO_PROXY http_proxy HTTP_PROXY https_proxy HTTPS_PROXY all_proxy ALL_PROXY

name=zap-$$
loopback=tavro-zap-$$
results="$build/zap-runs.json"
: >"$results"
cleanup() {
  bash bench/line/line.sh down "$name" || true
  ip netns delete "$loopback" 2>/dev/null || true
}
trap cleanup EXIT
trap 'exit 130' INT TERM
fake="$build/fakeservice/tavro-fake-service"

ip netns add "$loopback"
ip netns exec "$loopback" ip link set lo up
timeout --kill-after=30 900 ip netns exec "$loopback" python3 bench/line/zap_bench.py \
  --zip "${zips[0]}" --fake "$fake" --result "$results" --label loopback --tunes "$tunes"

bash bench/line/line.sh up "$name" 25 >&2
rtt=$(bash bench/line/line.sh rtt "$name" 20)
echo "zap: 25 ms each way: $rtt" >&2
timeout --kill-after=30 900 ip netns exec "tavro-line-$name-client" python3 bench/line/zap_bench.py \
  --zip "${zips[0]}" --fake "$fake" --result "$results" --label "line, round trip $(awk '{print $2}' <<<"$rtt") ms" \
  --tunes "$tunes" --service-ns "tavro-line-$name-service" --service-address 10.254.40.2

python3 - "$results" <<'PY' | tee "$build/zap.md"
import json, statistics, sys
rows = [json.loads(line) for line in open(sys.argv[1])]
print("| Kodi 20.1, Player.Open to OnAVStart | session fresh | session expired |")
print("|---|---:|---:|")
for label in dict.fromkeys(r["label"] for r in rows):
    cells = []
    for case in ("fresh", "expired"):
        times = next(r["times"] for r in rows if r["label"] == label and r["case"] == case)
        cells.append(f"{statistics.median(times):.2f} s ({min(times):.2f} to {max(times):.2f}, "
                     f"{len(times)} tunes)")
    print(f"| {label} | {cells[0]} | {cells[1]} |")
PY
kodi=$(dpkg-query -W -f='${Version}' kodi-bin 2>/dev/null || echo unknown)
echo "Machine: $(nproc) cores, Linux $(uname -r), Kodi $kodi, $(date -u +%Y-%m-%d)"
