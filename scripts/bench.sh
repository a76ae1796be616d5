#!/usr/bin/env bash
# Builds a Release tree in out/bench, runs every benchmark and prints the table: each benchmark,
# the add-on's cost, the floor of libcurl and jsoncpp on the same answer, their ratio, the goal.
#   bench.sh [Google Benchmark options, e.g. --benchmark_filter=Guide]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build="$root/out/bench"

bash scripts/install-deps.sh build test

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j"$(nproc)" --target tavro_bench

# The benchmarks route libcurl to their own fake service; the caller's proxies must not interfere.
unset no_proxy NO_PROXY http_proxy HTTP_PROXY https_proxy HTTPS_PROXY all_proxy ALL_PROXY

"$build/bench/tavro_bench" --table="$build/table.md" "$@" >"$build/run.txt"
cat "$build/run.txt"

echo
echo "Machine: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//'), $(nproc) cores," \
  "$(awk '/MemTotal/ {printf "%.0f GiB", $2 / 1048576}' /proc/meminfo), Linux $(uname -r)," \
  "$(. /etc/os-release && echo "$PRETTY_NAME"), $(date -u +%Y-%m-%d)"
