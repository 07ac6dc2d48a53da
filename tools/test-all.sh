#!/usr/bin/env bash
# make test: builds both targets and runs every test: natively on Linux, on Linux again with
# ASan and UBSan, and the Windows build under Wine on a virtual display. Exits non-zero when any
# step fails; the output ends with each runner's summary.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
jobs=$(nproc)
failed=0
logs=$(mktemp -d -t qvtest.XXXXXX)
touch "$logs"/{linux,linux-gui,asan,asan-gui,windows,fuzz}.log

# Each step's wall time, printed as it ends and again in the summary, so a slow step shows in
# the log of a CI run.
steps=()
step_name=
step_started=0
end_step() {
  [[ -n "$step_name" ]] || return 0
  local took=$((SECONDS - step_started))
  printf '==== %s: %d min %02d s\n' "$step_name" $((took / 60)) $((took % 60))
  steps+=("$(printf '%-56s %3d min %02d s' "$step_name" $((took / 60)) $((took % 60)))")
  step_name=
}
step() {
  end_step
  step_name=$*
  step_started=$SECONDS
  printf '\n==== %s (%s)\n' "$*" "$(date +%H:%M:%S)"
}
fail() { echo "FAILED: $*"; failed=1; }

step "Building Linux"
tools/build.sh linux || fail "Linux build"

# The other trees are built in the background, one after another, while the tests of the trees
# already built run: the end-to-end tests spend most of their time waiting on a display, which
# on a small machine is most of the build's time won back. Each build's output is shown when
# its tests start.
background_builds() {
  local tree started status
  for tree in asan windows fuzz; do
    started=$SECONDS
    if [[ $tree == fuzz ]]; then
      nice -n 5 tools/fuzz.sh --build-only >"$logs/build-$tree.log" 2>&1
    else
      nice -n 5 tools/build.sh "$tree" >"$logs/build-$tree.log" 2>&1
    fi
    status=$?
    echo "$status $((SECONDS - started))" >"$logs/built-$tree"
  done
}
background_builds &
builds=$!

# await_build TREE NAME: waits for the background build of TREE, shows its output's end and
# its time; fails the run (returning 1) when it failed.
await_build() {
  local tree=$1 name=$2 status took
  step "Building $name (in the background since the Linux build)"
  while [[ ! -e "$logs/built-$tree" ]]; do
    kill -0 "$builds" 2>/dev/null || break
    sleep 2
  done
  read -r status took <"$logs/built-$tree" 2>/dev/null || { status=1; took=0; }
  tail -n 3 "$logs/build-$tree.log"
  printf '(the build itself took %d min %02d s)\n' $((took / 60)) $((took % 60))
  steps+=("$(printf '%-56s %3d min %02d s' "(the build of $name, run in the background)" $((took / 60)) $((took % 60)))")
  if [[ $status -ne 0 ]]; then
    tail -n 60 "$logs/build-$tree.log"
    fail "$name build"
    return 1
  fi
}

step "Linux tests"
ctest --test-dir build/linux -L 'unit|platform' -j "$jobs" --output-on-failure 2>&1 | tee "$logs/linux.log"
[[ ${PIPESTATUS[0]} -eq 0 ]] || fail "Linux tests"

# The end-to-end tests start their own Xvfb (tools/with-xvfb.sh); one at a time.
step "Linux end-to-end tests on Xvfb"
ctest --test-dir build/linux -L gui --output-on-failure 2>&1 | tee "$logs/linux-gui.log"
[[ ${PIPESTATUS[0]} -eq 0 ]] || fail "Linux end-to-end tests"

if await_build asan "Linux with sanitizers"; then
  step "Linux tests with ASan and UBSan"
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir build/asan -L 'unit|platform' -j "$jobs" --output-on-failure 2>&1 | tee "$logs/asan.log"
  [[ ${PIPESTATUS[0]} -eq 0 ]] || fail "sanitizer tests"
  step "Linux end-to-end tests on Xvfb with ASan and UBSan"
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir build/asan -L gui --output-on-failure 2>&1 | tee "$logs/asan-gui.log"
  [[ ${PIPESTATUS[0]} -eq 0 ]] || fail "sanitizer end-to-end tests"
fi

if await_build windows Windows; then
  step "Windows tests under Wine"
  (
    source tools/wine-session.sh
    ctest --test-dir build/windows -V 2>&1 | grep -v -E '^(test [0-9]+|    Start|[0-9]+: Test command|[0-9]+: Working Directory|[0-9]+: Environment|[0-9]+: Test timeout|UpdateCTestConfiguration|Parse Config|Test project|Constructing a list|Updating test list|Checking test dependency|Add test:|Done constructing)'
    exit "${PIPESTATUS[0]}"
  ) 2>&1 | tee "$logs/windows.log"
  [[ ${PIPESTATUS[0]} -eq 0 ]] || fail "Windows tests"
fi

if await_build fuzz "the fuzzing harnesses (clang, build/fuzz)"; then
  step "Fuzzing the loaders, 10 s per harness"
  FUZZ_SECONDS=10 tools/fuzz.sh 2>&1 | tee "$logs/fuzz.log"
  [[ ${PIPESTATUS[0]} -eq 0 ]] || fail "fuzzing"
fi
wait "$builds" 2>/dev/null

end_step
printf '\n==== Summary\n'
echo "Steps:"
printf '  %s\n' "${steps[@]}"
printf '  %-56s %3d min %02d s\n' "all of make test's steps" $((SECONDS / 60)) $((SECONDS % 60))
summarise() {
  local title=$1 log=$2
  echo "$title"
  # CTest -V prefixes each program's lines with its test number: name them instead.
  awk '/Test +#[0-9]+: / { for (i = 1; i <= NF; i++) if ($i ~ /^#[0-9]+:$/) { n = substr($i, 2, length($i) - 2); name[n] = $(i + 1) } }
       /^[0-9]+: \[  (PASSED|FAILED)  \]/ { split($0, part, ": "); line[part[1]] = substr($0, length(part[1]) + 3) }
       END { for (n in line) printf "%-24s %s\n", name[n], line[n] }' "$log" | sort
  grep -E 'tests passed, [0-9]+ tests failed out of' "$log" || echo "(no test ran)"
  grep -E '^[[:space:]]+[0-9]+ - .+ \((Failed|Timeout|SEGFAULT|Subprocess aborted|Not Run|Exception)' "$log" |
    sed 's/^[[:space:]]*/  failed: /'
}
summarise "Linux:" "$logs/linux.log"
summarise "Linux end-to-end on Xvfb:" "$logs/linux-gui.log"
summarise "Linux with ASan and UBSan:" "$logs/asan.log"
summarise "Linux end-to-end on Xvfb with ASan and UBSan:" "$logs/asan-gui.log"
summarise "Windows under Wine (one CTest test per program):" "$logs/windows.log"
echo "Fuzzing:"
tail -n 12 "$logs/fuzz.log"
rm -rf "$logs"
exit "$failed"
