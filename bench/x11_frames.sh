#!/usr/bin/env bash
# make bench-x11: frames as users pay for them (x11_frames.cpp) at 1920x1080 and 3840x2160. For
# each size a private 24-bit Xvfb (with MIT-SHM) is started, the benchmark runs on it, and the
# section of docs/performance.md between the bench-x11 markers is rewritten with its tables.
# Environment: QV_X11_FRAMES (frames a repetition, default 128), QV_X11_REPETITIONS (default 5),
# QV_BENCH_TREE (default build/bench, configured as make bench does), QV_X11_DOC (default
# docs/performance.md; "-" prints the section only).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
frames=${QV_X11_FRAMES:-128}
repetitions=${QV_X11_REPETITIONS:-5}
tree=${QV_BENCH_TREE:-build/bench}
doc=${QV_X11_DOC:-docs/performance.md}
[[ -f "$tree/build.ninja" ]] ||
  cmake -S "$root" -B "$tree" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQV_BUILD_BENCH=ON \
    -DQV_BUILD_TESTS=OFF >/dev/null
cmake --build "$tree" --parallel 8 --target x11_frames

# shellcheck source=../tools/xvfb.sh
source tools/xvfb.sh
tables=$(mktemp -t qvx11frames.XXXXXX)
stop_server() {
  [[ -n "${qv_xvfb_pid:-}" ]] && kill "$qv_xvfb_pid" 2>/dev/null && wait "$qv_xvfb_pid" 2>/dev/null
  qv_xvfb_pid=
}
trap 'stop_server; rm -f "$tables"' EXIT
status=0
for size in 1920x1080 3840x2160; do
  qv_start_xvfb "${size}x24" || exit 1
  echo "Measuring at $size on $qv_xvfb_display: $repetitions repetitions of $frames frames per case"
  NO_AT_BRIDGE=1 DISPLAY=$qv_xvfb_display "$tree/x11_frames" --xvfb-pid="$qv_xvfb_pid" \
    --frames="$frames" --repetitions="$repetitions" --markdown="$tables" || status=1
  stop_server
done

cpu=$(awk -F': ' '/^model name/ { print $2; exit }' /proc/cpuinfo)
section=$(
  echo "<!-- bench-x11: begin -->"
  echo "## Frames as users pay for them"
  echo
  echo "Written by \`make bench-x11\` (bench/x11_frames.cpp) on $(date '+%Y-%m-%d %H:%M'): $cpu, $(nproc) logical"
  echo "processors, load average $(cut -d' ' -f1 /proc/loadavg) at the end of the run. The saver runs full-screen on a"
  echo "private 24-bit Xvfb with 20 sprites of 128x128; each frame (the tick, the paint it asks for, the"
  echo "waiting messages) goes through the X back-end with MIT-SHM, and frames are paced at the system"
  echo "tick: the process sleeps between frames, as the running saver does. CPU is the scheduler's"
  echo "run time of the benchmark's process and of the X server over the measured frames, after 16"
  echo "frames of warm-up. The floor is measured the same way: a paced memset and memcpy of one frame"
  echo "into a shared-memory image and an XShmPutImage of it. Each figure is the median of the"
  echo "repetitions (the cases take turns), with the lowest and highest in brackets; the ratios are"
  echo "of medians, within one run. X replies per frame counts every wait for a reply of the server."
  echo "The machine is shared with other work: a figure moves by some tenths between runs."
  echo
  cat "$tables"
  echo "<!-- bench-x11: end -->"
)
if [[ "$doc" == - ]]; then
  echo "$section"
  exit "$status"
fi
echo "$section" | python3 bench/doc_section.py "$doc" x11 e2e
echo "Wrote the bench-x11 section of $doc"
exit "$status"
