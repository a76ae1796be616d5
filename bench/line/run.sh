#!/usr/bin/env bash
# The benchmarks over a line (scripts/bench.sh --line): the add-on in the machine's Kodi 20.1
# and through pvr-host, against the fake in another network namespace, over an emulated line of
# 0 and of 25 ms each way (bench/line/line.sh), with 300 channels and a week of guide
# (bench/line/line_data.py). Prints the round trip of each line before and after its runs, a
# line per run, and the table, also written to out/bench/line.md (each run's figures to
# out/bench/line-runs.json, and what the service's end saw of it, the meter's events and the
# fake's log, to out/bench/line-events/). Everything it makes, the namespaces, their
# processes, the VDE processes and sockets and the data, is removed at the end, whatever failed.
#   run.sh [--runs N] [--service-congestion NAME|host] [--own-congestion-runs N]
#     --runs N                 N runs of each over the 25 ms line (default 1: each takes about
#                              20 s); over the 0 ms line always 3, and the table gives medians
#     --service-congestion X   the TCP congestion control of the service's end: the fake's
#                              listening socket is set to X (default cubic, a stock Debian
#                              server's), or left on the machine's own setting with host
#     --own-congestion-runs N  then N Kodi runs over the 25 ms line with the service's end on
#                              the machine's own setting, a row of their own (default 1; 0 none;
#                              none with --service-congestion host)
# Needs root (network namespaces, taps, nftables). About 2 minutes with the defaults, 3 with
# --runs 3.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$(pwd)
build="$root/out/bench"
slow_runs=1
congestion=cubic
own_runs=1
while (($#)); do
  case "$1" in
    --runs)
      [[ ${2:-} =~ ^[1-9][0-9]*$ ]] || { echo "run.sh: --runs needs a count" >&2; exit 2; }
      slow_runs=$2
      shift 2
      ;;
    --service-congestion)
      [[ ${2:-} =~ ^[a-z0-9_]+$ ]] || {
        echo "run.sh: --service-congestion needs a congestion control, or host" >&2
        exit 2
      }
      congestion=$2
      shift 2
      ;;
    --own-congestion-runs)
      [[ ${2:-} =~ ^[0-9]+$ ]] || { echo "run.sh: --own-congestion-runs needs a count" >&2; exit 2; }
      own_runs=$2
      shift 2
      ;;
    *)
      echo "run.sh: unknown option $1 (bench.sh --line [--runs N] [--service-congestion" \
        "NAME|host] [--own-congestion-runs N])" >&2
      exit 2
      ;;
  esac
done
if ((EUID != 0)); then
  echo "run.sh: the line benchmarks need root (network namespaces and taps): use sudo" >&2
  exit 2
fi

bash scripts/install-deps.sh build test kodi line
echo "line: building a Release tree in out/bench" >&2
mkdir -p "$build"
{
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release
  cmake --build "$build" -j"$(nproc)" --target kodi-package pvr.tavrotv pvr-host tavro-fake-service
} >"$build/line-build.txt" 2>&1 || { tail -n 20 "$build/line-build.txt" >&2; exit 1; }
zips=("$build"/pvr.tavrotv-kodi-*-linux-x86_64.zip)
[[ -f ${zips[0]} ]] || { echo "run.sh: no Kodi zip in $build" >&2; exit 1; }

# The media center reaches the fake through the http_proxy that each run sets; none of the
# caller's may interfere.
unset no_proxy NO_PROXY http_proxy HTTP_PROXY https_proxy HTTPS_PROXY all_proxy ALL_PROXY

name=bench-$$
data=$(mktemp -d "${TMPDIR:-/tmp}/tavro-line-data.XXXXXX")
running=
cleanup() {
  # timeout hands the signal on to the run, which stops Kodi, pvr-host and the fake itself.
  if [[ -n $running ]]; then
    kill "$running" 2>/dev/null || true
    wait "$running" 2>/dev/null || true
  fi
  bash bench/line/line.sh down "$name" || true
  rm -rf "$data"
}
trap cleanup EXIT
trap 'exit 130' INT TERM
python3 bench/line/line_data.py "$data" >&2

results="$build/line-runs.json"
rm -rf "$build/line-events"
rtts="$data/rtt.txt"
: >"$results"
: >"$rtts"
client=tavro-line-$name-client
service=tavro-line-$name-service

# The round trip, checked against the delay: figures over a line that is not what it claims
# are not to be trusted. A busy machine adds to it, so it is measured again after the runs.
check_rtt() { # MS WHEN
  local line rtt
  line=$(bash bench/line/line.sh rtt "$name" 20)
  echo "line: $1 ms each way, $2: $line" >&2
  rtt=$(awk '{print $2}' <<<"$line")
  echo "$1 $2 $rtt" >>"$rtts"
  if ! awk -v r="$rtt" -v d="$1" 'BEGIN { exit !(r >= 1.97 * d && r <= 2 * d + 2 + 0.1 * d) }'; then
    echo "run.sh: the round trip over the $1 ms line is $rtt ms, not about $((2 * $1)) ms;" \
      "the figures would not be trusted" >&2
    exit 1
  fi
}

# One run, bounded: line_bench.py has bounds of its own, and this one stops it past them.
bench_run() { # MS MODE CONGESTION|host
  local mode=$2 args=()
  if [[ $mode == kodi ]]; then
    args=(--zip "${zips[0]}")
  else
    args=(--addon "$build/pvr.tavrotv" --pvr-host "$build/testhost/pvr-host")
  fi
  [[ $3 == host ]] || args+=(--tcp-congestion "$3")
  # In the background, so that a signal to this script is taken at once: its trap stops the run.
  timeout --kill-after=30 1500 ip netns exec "$client" python3 bench/line/line_bench.py "$mode" \
    "${args[@]}" --fake "$build/fakeservice/tavro-fake-service" --data "$data" \
    --service-ns "$service" --service-address 10.254.40.2 --result "$results" --label "$1" \
    --keep "$build/line-events" >&2 &
  running=$!
  wait "$running"
  running=
}

for ms in 0 25; do
  bash bench/line/line.sh up "$name" "$ms" >&2
  check_rtt "$ms" before
  runs=3
  ((ms == 0)) || runs=$slow_runs
  for mode in kodi host; do
    for ((i = 1; i <= runs; i++)); do bench_run "$ms" "$mode" "$congestion"; done
  done
  if ((ms > 0)) && [[ $congestion != host ]]; then
    for ((i = 1; i <= own_runs; i++)); do bench_run "$ms" kodi host; done
  fi
  check_rtt "$ms" after
  bash bench/line/line.sh down "$name"
done

python3 bench/line/line_table.py "$results" "$rtts" | tee "$build/line.md"
echo
kodi=$(dpkg-query -W -f='${Version}' kodi-bin 2>/dev/null || echo unknown)
echo "Machine: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//'), $(nproc) cores," \
  "$(awk '/MemTotal/ {printf "%.0f GiB", $2 / 1048576}' /proc/meminfo), Linux $(uname -r)," \
  "$(. /etc/os-release && echo "$PRETTY_NAME"), Kodi $kodi, $(date -u +%Y-%m-%d);" \
  "the machine's own TCP congestion control: $(sysctl -n net.ipv4.tcp_congestion_control)"
