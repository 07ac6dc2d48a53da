#!/usr/bin/env bash
# make fuzz: builds the libFuzzer harnesses with clang (build/fuzz) and runs each for
# FUZZ_SECONDS (default 60) on its seeds and regression inputs; make test runs it for 10 s each.
# Exits non-zero when a harness finds a failing input, which is kept under
# build/fuzz/artifacts/<harness>/ (copy it to fuzz/regressions/<harness>/ once fixed).
# Usage: tools/fuzz.sh [--build-only] [harness...]
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_only=0
[[ "${1:-}" == --build-only ]] && { build_only=1; shift; }
seconds=${FUZZ_SECONDS:-60}
tree="$root/build/fuzz"

if [[ ! -f "$tree/build.ninja" ]]; then
  CC=clang CXX=clang++ cmake -S "$root" -B "$tree" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DQV_FUZZ=ON -DQV_BUILD_TESTS=OFF >/dev/null || exit 1
fi
if [[ $# -gt 0 ]]; then harnesses=("$@"); else harnesses=(definitions bmp picture metafile registry); fi
cmake --build "$tree" --parallel "$(nproc)" --target "${harnesses[@]/#/fuzz_}" || exit 1
[[ $build_only -eq 1 ]] && exit 0
mapfile -t lines <"$tree/fuzz/seeds.txt"

# The harnesses reach no display and no real settings.
export DISPLAY= XDG_CONFIG_HOME="$tree/home/config" HOME="$tree/home"
mkdir -p "$XDG_CONFIG_HOME"
failed=0
summary="$tree/summary.txt"
printf '%-12s %8s %12s %10s %8s %s\n' harness seconds executions "exec/s" corpus result >"$summary"
for harness in "${harnesses[@]}"; do
  seeds=()
  for line in "${lines[@]}"; do
    read -r name folders <<<"$line"
    [[ "$name" == "$harness" ]] && read -r -a seeds <<<"$folders"
  done
  # A folder that a clone lacks (git keeps no empty folder) would stop libFuzzer.
  existing=()
  for folder in "${seeds[@]}"; do [[ -d "$folder" ]] && existing+=("$folder"); done
  seeds=("${existing[@]}")
  corpus="$tree/corpus/$harness" artifacts="$tree/artifacts/$harness/"
  mkdir -p "$corpus" "$artifacts"
  log="$tree/$harness.log"
  echo "==== fuzz_$harness: ${seconds} s"
  # A 2 GiB ceiling on memory: an input that makes a loader allocate more is a finding. One
  # input may take up to two minutes: a tiny RLE file can rightly claim an image at the 64-megapixel
  # limit, whose 256 MB took 29 s to decode under the sanitizers on this machine.
  ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1 \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "$tree/fuzz/fuzz_$harness" "$corpus" "${seeds[@]}" -max_total_time="$seconds" -timeout=120 \
    -rss_limit_mb=2048 -malloc_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$artifacts" \
    >"$log" 2>&1
  status=$?
  runs=$(awk '$1 == "stat::number_of_executed_units:" { print $2 }' "$log")
  speed=$(awk '$1 == "stat::average_exec_per_sec:" { print $2 }' "$log")
  size=$(find "$corpus" -type f | wc -l)
  if [[ $status -eq 0 ]]; then result=ok; else result="FAILED (see $log)"; failed=1; tail -40 "$log"; fi
  printf '%-12s %8s %12s %10s %8s %s\n' "$harness" "$seconds" "${runs:-0}" "${speed:-0}" "$size" "$result" >>"$summary"
done
cat "$summary"
exit "$failed"
