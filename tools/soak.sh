#!/usr/bin/env bash
# make soak: the saver object with 20 sprites on the headless display, SOAK_TICKS ticks
# (default 1,000,000) in each graphic mode, one process per mode in parallel: the plain tree
# (build/linux) for the GDI and heap figures, and the sanitizer tree (build/asan) for
# LeakSanitizer, SOAK_ASAN_TICKS ticks (default 100,000; a sanitized tick is about ten times
# slower). Exits non-zero when any run fails.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
ticks=${SOAK_TICKS:-1000000}
asan_ticks=${SOAK_ASAN_TICKS:-100000}
"$root/tools/build.sh" linux qv_soak || exit 1
"$root/tools/build.sh" asan qv_soak || exit 1

logs=$(mktemp -d -t qvsoak.XXXXXX)
trap 'rm -rf "$logs"' EXIT
export DISPLAY= XDG_CONFIG_HOME="$logs/config" HOME="$logs"
pids=()
for mode in 2 1 0; do
  "$root/build/linux/tests/reliability/qv_soak" --ticks "$ticks" --modes "$mode" >"$logs/plain-$mode.log" 2>&1 &
  pids+=($!)
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "$root/build/asan/tests/reliability/qv_soak" --ticks "$asan_ticks" --modes "$mode" >"$logs/asan-$mode.log" 2>&1 &
  pids+=($!)
done
failed=0
for pid in "${pids[@]}"; do wait "$pid" || failed=1; done
for tree in plain asan; do
  echo "== $tree"
  head -n 2 "$logs/$tree-2.log"
  for mode in 2 1 0; do sed -n '3,$p' "$logs/$tree-$mode.log"; done
done
[[ $failed -eq 0 ]] && echo "soak passed" || echo "soak FAILED"
exit "$failed"
