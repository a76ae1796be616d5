#!/usr/bin/env bash
# Builds a Release tree in out/bench, runs every benchmark and prints the table: each benchmark,
# the add-on's cost, the floor of libcurl and jsoncpp on the same answer, their ratio, the goal.
# The build's output and Google Benchmark's own are kept in out/bench/run.txt.
#   bench.sh [Google Benchmark options, e.g. --benchmark_filter=Guide]
#   bench.sh --line [--runs N] [--service-congestion NAME|host] [--own-congestion-runs N]
#                                the benchmarks over an emulated line instead, in Kodi 20.1 and
#                                through pvr-host (bench/line/run.sh; needs root; its table also
#                                in out/bench/line.md)
#   bench.sh --zap [--tunes N] [--zip ZIP]   the zap time in Kodi 20.1, on loopback and over the line, the
#                                session fresh and expired (bench/line/zap.sh; needs root)
set -euo pipefail
cd "$(dirname "$0")/.."
if [[ ${1:-} == --zap ]]; then
  shift
  exec bash bench/line/zap.sh "$@"
fi
if [[ ${1:-} == --line ]]; then
  shift
  exec bash bench/line/run.sh "$@"
fi
root=$(pwd)
build="$root/out/bench"

bash scripts/install-deps.sh build test

run="$build/run.txt"
mkdir -p "$build"
# The build's lines and Google Benchmark's own tables go to run.txt; only the table is printed.
failed() { # WHAT
  tail -n 20 "$run" >&2
  echo "bench: $1 failed; the whole output is in $run" >&2
  exit 1
}
# Progress goes to stderr: a line per phase, and on a terminal the count of results so far.
echo "bench: building a Release tree in out/bench" >&2
{
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release
  cmake --build "$build" -j"$(nproc)" --target tavro_bench
} >"$run" 2>&1 || failed "the build"

# The benchmarks route libcurl to their own fake service; the caller's proxies must not interfere.
unset no_proxy NO_PROXY http_proxy HTTP_PROXY https_proxy HTTPS_PROXY all_proxy ALL_PROXY

rm -f "$build/table.md"
built=$(wc -l <"$run")
# Google Benchmark writes a line per result, its name and then a time and its unit; stdbuf has
# each line written as it comes.
progress() {
  local results
  while kill -0 $$ 2>/dev/null; do
    results=$(tail -n +"$((built + 1))" "$run" | grep -cE '^[^ ]+ +[0-9.]+ (ns|us|ms|s) ' || true)
    printf '\rbench: running the benchmarks: %d results, %d s' "$results" "$SECONDS" >&2
    sleep 1
  done
}
echo "bench: running the benchmarks (about 40 s)" >&2
SECONDS=0
ticker=
if [[ -t 2 ]]; then
  progress &
  ticker=$!
fi
status=0
stdbuf -oL "$build/bench/tavro_bench" --table="$build/table.md" "$@" >>"$run" 2>&1 || status=$?
if [[ -n $ticker ]]; then
  kill "$ticker" 2>/dev/null || true
  wait "$ticker" 2>/dev/null || true
  printf '\r\033[K' >&2
fi
((status == 0)) || failed "tavro_bench"
# Options such as --help or --benchmark_list_tests make no table: their output is shown instead.
if [[ -f "$build/table.md" ]] && (($(wc -l <"$build/table.md") > 2)); then
  cat "$build/table.md"
  cat <<'LEGEND'

What "Floor" is in each row (Ratio is Add-on over Floor):
- First catalogue fetch, and the guide: the same answers from the same fake, fetched with a fresh
  libcurl handle and parsed with Json::Reader, in the same iteration.
- Members of all groups vs. listing all channels: the add-on listing every TV and radio channel.
- Members of all groups, 2000 vs. 50 groups (flat): the add-on with the same channels in 50 groups.
- Memory in use, and resident after the trim and without it: the bytes of text that the catalogue
  holds (names, icon paths, group names); the goal is on the add-on's figure, at most 16 MiB.
- Memory peak: the peak of fetching and parsing the same answer with libcurl and jsoncpp alone.
- Memory peak reading the worst answer let through, and each kind's worst: the add-on's own peak
  fetching a real 20,000-channel catalogue; its goal is a difference, at most 128 MiB more.
- One call through the function table: a plain call of a local function.
LEGEND
else
  tail -n +"$((built + 1))" "$run"
fi

echo
echo "Machine: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//'), $(nproc) cores," \
  "$(awk '/MemTotal/ {printf "%.0f GiB", $2 / 1048576}' /proc/meminfo), Linux $(uname -r)," \
  "$(. /etc/os-release && echo "$PRETTY_NAME"), $(date -u +%Y-%m-%d)"
