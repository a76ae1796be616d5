#!/usr/bin/env bash
# Builds the answer readers' fuzzers with clang, AddressSanitizer and UndefinedBehaviorSanitizer
# into out/fuzz, and runs each for a bounded time from its seed and regression corpora.
#   test-fuzz.sh [SECONDS-PER-TARGET]   (default 30; the targets run side by side)
# An input that breaks a reader is minimised into tests/fuzz/regressions/<target>/, which the
# normal suites replay; commit it with the fix. Exits non-zero when any target found one.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
seconds=${1:-30}
build="$root/out/fuzz"

bash scripts/install-deps.sh build test fuzz

echo "=== fuzz build ==="
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link -DTAVRO_SANITIZE=ON -DTAVRO_FUZZERS=ON >/dev/null
cmake --build "$build" -j"$(nproc)" --target fuzzers

export ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:allocator_may_return_null=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1

run_target() { # TARGET: fuzzes it; its log lands in out/fuzz/logs/TARGET.log
  local target=$1
  local corpus="$build/corpus/$target" crashes="$build/crashes/$target"
  mkdir -p "$corpus" "$crashes"
  # The first folder collects what the fuzzer learns; the repository's corpora are only read.
  "$build/fuzzers/fuzz_$target" -max_total_time="$seconds" -timeout=10 -max_len=16384 \
    -dict="$root/tests/fuzz/answers.dict" -artifact_prefix="$crashes/" -print_final_stats=1 \
    "$corpus" "$root/tests/fuzz/seeds/$target" "$root/tests/fuzz/regressions/$target" \
    >"$build/logs/$target.log" 2>&1
}

# Keeps a crash as a small regression file: minimised when libFuzzer can, else as found.
keep_crash() { # TARGET CRASH-FILE
  local target=$1 crash=$2 small="$2.min"
  "$build/fuzzers/fuzz_$1" -minimize_crash=1 -max_total_time=20 -exact_artifact_path="$small" \
    "$crash" >/dev/null 2>&1 || true
  [[ -s "$small" ]] || small=$crash
  cp "$small" "$root/tests/fuzz/regressions/$target/$(basename "$crash")"
  echo "  kept as tests/fuzz/regressions/$target/$(basename "$crash")"
}

echo "=== fuzzing, $seconds s per target ==="
rm -rf "$build/logs" "$build/crashes"
mkdir -p "$build/logs"
targets=()
for binary in "$build"/fuzzers/fuzz_*; do targets+=("${binary##*/fuzz_}"); done
pids=()
for target in "${targets[@]}"; do
  run_target "$target" &
  pids+=($!)
done
failed=0
for i in "${!targets[@]}"; do
  target=${targets[$i]}
  status=0
  wait "${pids[$i]}" || status=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$build/logs/$target.log" | tail -1)
  printf '%-16s %12s executions  %s\n' "$target" "${runs:-?}" \
    "$([[ $status == 0 ]] && echo ok || echo FAILED)"
  if [[ $status != 0 ]]; then
    failed=1
    tail -n 40 "$build/logs/$target.log"
    for crash in "$build/crashes/$target"/*; do
      [[ -f "$crash" ]] && keep_crash "$target" "$crash"
    done
  fi
done
exit $failed
