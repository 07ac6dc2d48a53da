#!/usr/bin/env bash
# make fuzz: builds the libFuzzer harnesses with clang (build/fuzz) and runs each for
# FUZZ_SECONDS (default 60) on its seeds and regression inputs; make test runs it for 10 s each.
# FUZZ_RSS_MB (default 2048) is the memory ceiling of each harness process.
# Several harnesses run at once: FUZZ_JOBS at a time (default: the number of processors), or,
# with FUZZ_CPUS (a taskset list such as 4-15), one per listed processor, each pinned to it.
# Prints per harness the executions, executions per second and covered edges (summary.txt).
# Exits non-zero when a harness finds a failing input, which is kept under
# build/fuzz/artifacts/<harness>/ (copy it to fuzz/regressions/<harness>/ once fixed).
# Usage: tools/fuzz.sh [--build-only] [harness...]
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_only=0
[[ "${1:-}" == --build-only ]] && { build_only=1; shift; }
seconds=${FUZZ_SECONDS:-60}
rss=${FUZZ_RSS_MB:-2048}
tree="$root/build/fuzz"

if [[ ! -f "$tree/build.ninja" ]]; then
  CC=clang CXX=clang++ cmake -S "$root" -B "$tree" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DQV_FUZZ=ON -DQV_BUILD_TESTS=OFF >/dev/null || exit 1
fi
# The configuration writes seeds.txt: one line per harness, name, longest input, seed folders.
# A build configures again when a CMakeLists.txt changed, so the file is read again after it.
[[ -f "$tree/fuzz/seeds.txt" ]] || cmake "$tree" >/dev/null || exit 1
mapfile -t lines <"$tree/fuzz/seeds.txt"
if [[ $# -gt 0 ]]; then
  harnesses=("$@")
else
  harnesses=()
  for line in "${lines[@]}"; do harnesses+=("${line%% *}"); done
fi
# The machine is shared: at most eight compilers at once.
build_jobs=$(nproc)
[[ $build_jobs -gt 8 ]] && build_jobs=8
cmake --build "$tree" --parallel "$build_jobs" --target "${harnesses[@]/#/fuzz_}" || exit 1
[[ $build_only -eq 1 ]] && exit 0
mapfile -t lines <"$tree/fuzz/seeds.txt"

cpus=()
if [[ -n "${FUZZ_CPUS:-}" ]]; then
  IFS=, read -r -a ranges <<<"$FUZZ_CPUS"
  for range in "${ranges[@]}"; do
    if [[ "$range" == *-* ]]; then cpus+=($(seq "${range%-*}" "${range#*-}")); else cpus+=("$range"); fi
  done
fi
jobs=${FUZZ_JOBS:-$(nproc)}
[[ ${#cpus[@]} -gt 0 ]] && jobs=${#cpus[@]}
[[ $jobs -ge 1 ]] || jobs=1

# The harnesses reach no display and no real settings.
export DISPLAY= XDG_CONFIG_HOME="$tree/home/config" HOME="$tree/home"
mkdir -p "$XDG_CONFIG_HOME"

# Every harness ends by itself after its time (libFuzzer's -max_total_time, checked between
# inputs; one input may take up to -timeout). The outer limit is only for a harness that hangs.
# Scratch folders of harness processes that ended by a crash, a timeout or a kill, which
# could not remove their own (fuzz/harness.cpp).
sweep_scratch() {
  local folder pid
  for folder in /dev/shm/qvfuzz.* "${TMPDIR:-/tmp}"/qvfuzz.*; do
    [[ -d "$folder" ]] || continue
    pid=${folder##*/qvfuzz.}
    pid=${pid%%.*}
    kill -0 "$pid" 2>/dev/null || rm -rf "$folder"
  done
}
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  wait 2>/dev/null
  sweep_scratch
}
trap cleanup EXIT
trap 'exit 130' INT TERM

run_one() {  # harness, max_len, cpu (may be empty), seed folders...
  local harness=$1 max_len=$2 cpu=$3
  shift 3
  local corpus="$tree/corpus/$harness" artifacts="$tree/artifacts/$harness/" log="$tree/$harness.log"
  mkdir -p "$corpus" "$artifacts"
  local pin=()
  [[ -n "$cpu" ]] && pin=(taskset -c "$cpu")
  # A 2 GiB ceiling on memory (FUZZ_RSS_MB) and on one allocation: an input that makes a
  # loader allocate more is a finding. Eight
  # frames of allocation stack are enough to place a block; the default thirty are unwound at
  # every allocation.
  # The processor time it had (user and system, in seconds) goes beside its status: on a busy
  # machine executions per processor second say more than per second of the clock.
  # A TERM or INT for this job (the cleanup below) goes on to the harness, which then stops.
  local TIMEFORMAT='%U %S' status child
  { time {
    ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1:malloc_context_size=8 \
    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
      timeout -k 10 $((seconds + 300)) "${pin[@]}" "$tree/fuzz/fuzz_$harness" "$corpus" "$@" \
      -max_total_time="$seconds" -max_len="$max_len" -timeout=60 -rss_limit_mb="$rss" \
      -malloc_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$artifacts" >"$log" 2>&1 &
    child=$!
    trap 'kill -TERM "$child" 2>/dev/null' TERM INT
    wait "$child"
    status=$?
    while kill -0 "$child" 2>/dev/null; do wait "$child"; status=$?; done
  } ; } 2>"$tree/$harness.cpu"
  echo "$status" >"$tree/$harness.status"
}

slot=0
for harness in "${harnesses[@]}"; do
  max_len=4096 seeds=()
  for line in "${lines[@]}"; do
    read -r name length folders <<<"$line"
    if [[ "$name" == "$harness" ]]; then max_len=$length; read -r -a seeds <<<"$folders"; fi
  done
  # A folder that a clone lacks (git keeps no empty folder) would stop libFuzzer.
  existing=()
  for folder in "${seeds[@]}"; do [[ -d "$folder" ]] && existing+=("$folder"); done
  while [[ $(jobs -rp | wc -l) -ge $jobs ]]; do wait -n; done
  cpu=""
  [[ ${#cpus[@]} -gt 0 ]] && cpu=${cpus[$((slot % ${#cpus[@]}))]}
  slot=$((slot + 1))
  echo "==== fuzz_$harness: ${seconds} s${cpu:+ on processor $cpu}"
  rm -f "$tree/$harness.status"
  run_one "$harness" "$max_len" "$cpu" "${existing[@]}" &
  pids+=($!)
done
wait

sweep_scratch

failed=0 total=0
summary="$tree/summary.txt"
printf '%-12s %8s %12s %10s %12s %8s %8s %s\n' harness seconds executions "exec/s" "exec/cpu-s" edges \
  corpus result >"$summary"
for harness in "${harnesses[@]}"; do
  log="$tree/$harness.log"
  status=$(cat "$tree/$harness.status" 2>/dev/null || echo 1)
  runs=$(awk '$1 == "stat::number_of_executed_units:" { v = $2 } END { print v }' "$log")
  speed=$(awk '$1 == "stat::average_exec_per_sec:" { v = $2 } END { print v }' "$log")
  edges=$(grep -ao 'cov: [0-9]*' "$log" | tail -n 1 | awk '{ print $2 }')
  size=$(find "$tree/corpus/$harness" -type f | wc -l)
  per_cpu=$(awk -v runs="${runs:-0}" 'NF == 2 && $1 + $2 > 0 { printf "%d", runs / ($1 + $2) }' \
    "$tree/$harness.cpu" 2>/dev/null)
  total=$((total + ${runs:-0}))
  if [[ $status -eq 0 ]]; then
    result=ok
  else
    [[ $status -eq 124 || $status -eq 137 ]] && result="HUNG (see $log)" || result="FAILED (see $log)"
    failed=1
    echo "==== fuzz_$harness: $result"
    tail -40 "$log"
  fi
  printf '%-12s %8s %12s %10s %12s %8s %8s %s\n' "$harness" "$seconds" "${runs:-0}" "${speed:-0}" \
    "${per_cpu:-0}" "${edges:-0}" "$size" "$result" >>"$summary"
done
printf '%-12s %8s %12s\n' total "" "$total" >>"$summary"
cat "$summary"
exit "$failed"
