#!/usr/bin/env bash
# make bench-x11: frames as users pay for them (x11_frames.cpp) at 1920x1080 and 3840x2160 with
# sprites of 128x128, and at 3840x2160 with sprites of 512x512. For each size a private 24-bit
# Xvfb (with MIT-SHM) is started and the benchmark runs on it; at 3840x2160 the program itself
# (qvSaverCounted, paced by its own timer) then shows the 512x512 sprites for a while in every
# graphic mode, its frames counted. The section of docs/performance.md between the bench-x11
# markers is rewritten with the tables.
# Environment: QV_X11_FRAMES (frames a repetition, default 128), QV_X11_REPETITIONS (default 5),
# QV_X11_PROGRAM_SECONDS (the program's measured span, default 10), QV_X11_PROGRAM_REPETITIONS
# (default 3), QV_X11_RUNS (the benchmark's runs as SIZE:SPRITE, default "1920x1080:128
# 3840x2160:128 3840x2160:512"), QV_BENCH_TREE (default build/bench, configured as make bench does), QV_X11_DOC
# (default docs/performance.md; "-" prints the section only).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
frames=${QV_X11_FRAMES:-128}
repetitions=${QV_X11_REPETITIONS:-5}
program_seconds=${QV_X11_PROGRAM_SECONDS:-10}
program_repetitions=${QV_X11_PROGRAM_REPETITIONS:-3}
big_sprite=512
tree=${QV_BENCH_TREE:-build/bench}
doc=${QV_X11_DOC:-docs/performance.md}
[[ -f "$tree/build.ninja" ]] ||
  cmake -S "$root" -B "$tree" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQV_BUILD_BENCH=ON \
    -DQV_BUILD_TESTS=OFF >/dev/null
cmake --build "$tree" --parallel 8 --target x11_frames qvSaverCounted

# shellcheck source=../tools/xvfb.sh
source tools/xvfb.sh
tables=$(mktemp -t qvx11frames.XXXXXX)
work=$(mktemp -d -t qvx11program.XXXXXX)
stop_server() {
  [[ -n "${qv_xvfb_pid:-}" ]] && kill "$qv_xvfb_pid" 2>/dev/null && wait "$qv_xvfb_pid" 2>/dev/null
  qv_xvfb_pid=
}
trap 'stop_server; rm -rf "$tables" "$work"' EXIT
status=0
load_before=$(cut -d' ' -f1 /proc/loadavg)
for run in ${QV_X11_RUNS:-1920x1080:128 3840x2160:128 3840x2160:$big_sprite}; do
  size=${run%%:*} sprite=${run##*:}
  qv_start_xvfb "${size}x24" || exit 1
  echo "Measuring at $size with sprites of $sprite on $qv_xvfb_display: $repetitions repetitions of $frames frames per case"
  NO_AT_BRIDGE=1 DISPLAY=$qv_xvfb_display "$tree/x11_frames" --xvfb-pid="$qv_xvfb_pid" --sprite-size="$sprite" \
    --frames="$frames" --repetitions="$repetitions" --markdown="$tables" || status=1
  stop_server
done

# Nanoseconds on the CPU of every thread of a process, from the scheduler.
cpu_ns() {
  local total=0 t ns
  for t in /proc/"$1"/task/*/schedstat; do
    read -r ns _ <"$t" 2>/dev/null && total=$((total + ns))
  done
  echo "$total"
}
frames_counted() {  # the count that qvSaverCounted keeps beside it, or nothing yet
  [[ -r "$1" ]] && awk 'NF == 2 { print $1 }' "$1" 2>/dev/null
  return 0
}
# program_run mode: "frames seconds saver_ns server_ns composer" of one measured span of the
# program full-screen on the server, after two seconds' worth of frames of warm-up.
program_run() {
  local counter="$tree/qvSaverCounted.frames" pid n=0 deadline n1 n2 t1 t2 c1 c2 x1 x2 composer
  mkdir -p "$XDG_CONFIG_HOME/qvScreenSaver"
  printf 'Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\Zelkor_Programs\\qvScreenSaver]\r\n"Path"="%s"\r\n"File"="defs.txt"\r\n"GraphicMode"=dword:%08x\r\n' \
    "$work/sprites" "$1" >"$XDG_CONFIG_HOME/qvScreenSaver/registry.reg"
  rm -f "$counter"
  DISPLAY=$qv_xvfb_display NO_AT_BRIDGE=1 "$tree/qvSaverCounted" /s &
  pid=$!
  deadline=$((SECONDS + 60))
  while ((SECONDS < deadline)); do
    n=$(frames_counted "$counter")
    [[ -n "$n" ]] && ((n >= 128)) && break
    sleep 0.05
  done
  if [[ -z "$n" ]] || ((n < 128)); then
    kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null
    echo "0 0 0 0 none"
    return 0
  fi
  c1=$(cpu_ns "$pid") x1=$(cpu_ns "$qv_xvfb_pid") n1=$(frames_counted "$counter") t1=$(date +%s%N)
  sleep "$program_seconds"
  c2=$(cpu_ns "$pid") x2=$(cpu_ns "$qv_xvfb_pid") n2=$(frames_counted "$counter") t2=$(date +%s%N)
  composer=$(awk 'NF == 2 { print $2 }' "$counter")
  kill "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  echo "$((n2 - n1)) $((t2 - t1)) $((c2 - c1)) $((x2 - x1)) $composer"
}

qv_start_xvfb "3840x2160x24" || exit 1
export XDG_CONFIG_HOME="$work/config"
mkdir -p "$work/sprites"
"$tree/x11_frames" --write-sprites="$work/sprites" --sprite-size="$big_sprite" || exit 1
echo "The program at 3840x2160 with sprites of $big_sprite on $qv_xvfb_display: $program_repetitions runs of ${program_seconds} s per mode"
runs=()
for ((rep = 0; rep < program_repetitions; rep++)); do
  for mode in 2 1 0; do
    runs+=("$mode $(program_run "$mode")")
  done
done
stop_server
program_table=$(printf '%s\n' "${runs[@]}" | awk -v seconds="$program_seconds" -v reps="$program_repetitions" -v sprite="$big_sprite" '
  function med(list, k, v, n, i, j, t) {  # median (lowest-highest) of the space-separated list
    n = split(list, v, " ")
    for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (v[j] < v[i]) { t = v[i]; v[i] = v[j]; v[j] = t }
    if (n == 0) return "n/a"
    return sprintf(k, n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2) " (" sprintf(k, v[1]) "-" sprintf(k, v[n]) ")"
  }
  function lowest(list, v, n, i, low) {
    n = split(list, v, " ")
    low = v[1] + 0
    for (i = 2; i <= n; i++) if (v[i] + 0 < low) low = v[i] + 0
    return low
  }
  { m = $1; f = $2; ns = $3
    if (f > 0) {
      fps[m] = fps[m] " " f / (ns / 1e9); saver[m] = saver[m] " " $4 / f / 1e6; server[m] = server[m] " " $5 / f / 1e6
      both[m] = both[m] " " ($4 + $5) / f / 1e6; ok[m]++
    }
    by[m] = $6 }
  END {
    printf("### The program itself at 3840x2160, 20 sprites of %dx%d, %d runs of %d s per mode\n\n", sprite, sprite, reps, seconds)
    print "| mode | drawn by | runs measured | frames a second | 64 held | saver CPU ms per frame | X server CPU ms per frame | both |"
    print "|---|---|---:|---:|---|---:|---:|---:|"
    name[2] = "mode 2 (GDI)"; name[1] = "mode 1 (DirectDraw)"; name[0] = "mode 0 (Direct3D)"
    for (m = 2; m >= 0; m--)
      printf("| %s | %s | %d/%d | %s | %s | %s | %s | %s |\n", name[m], by[m], ok[m], reps, med(fps[m], "%.1f"),
             ok[m] == 0 ? "not measured" : lowest(fps[m]) >= 63.5 ? "met in every run" : "MISSED",
             med(saver[m], "%.3f"), med(server[m], "%.3f"), med(both[m], "%.3f"))
  }')
echo "$program_table"
for mode in 2 1 0; do
  printf '%s\n' "${runs[@]}" | awk -v m="$mode" '$1 == m && $2 > 0 { n++ } END { exit n > 0 ? 0 : 1 }' || status=1
done

cpu=$(awk -F': ' '/^model name/ { print $2; exit }' /proc/cpuinfo)
section=$(
  echo "<!-- bench-x11: begin -->"
  echo "## Frames as users pay for them"
  echo
  echo "Written by \`make bench-x11\` (bench/x11_frames.cpp) on $(date '+%Y-%m-%d %H:%M'): $cpu, $(nproc) logical"
  echo "processors, load average $load_before at the start of the run and $(cut -d' ' -f1 /proc/loadavg) at its end. The saver runs"
  echo "full-screen on a private 24-bit Xvfb with 20 sprites (of 128x128 unless a heading says otherwise);"
  echo "each frame (the tick, the paint it asks for, the waiting messages) goes through the X back-end"
  echo "with MIT-SHM, and frames are paced at the system tick: the process sleeps between frames, as the"
  echo "running saver does, and a frame that overruns waits for the next tick (frames a second). CPU is"
  echo "the scheduler's run time of the benchmark's process and of the X server over the measured"
  echo "frames, after 16 frames of warm-up. The floor is measured the same way: a paced memset and"
  echo "memcpy of one frame into a shared-memory image and an XShmPutImage of it. Each figure is the"
  echo "median of the repetitions (the cases take turns), with the lowest and highest in brackets; the"
  echo "ratios are of medians, within one run. X replies per frame counts every wait for a reply of the"
  echo "server."
  echo "The machine is shared with other work: a figure moves by some tenths between runs."
  echo
  cat "$tables"
  echo "The program itself (qvSaverCounted, the saver with a frame counter around its window procedure),"
  echo "paced by its own timer, full-screen on a private 3840x2160 Xvfb with MIT-SHM: after 128 frames of"
  echo "warm-up, the frames it composed, its CPU and the X server's over ${program_seconds} s, the median of the runs"
  echo "with the lowest and highest in brackets."
  echo
  echo "$program_table"
  echo
  echo "<!-- bench-x11: end -->"
)
if [[ "$doc" == - ]]; then
  echo "$section"
  exit "$status"
fi
echo "$section" | python3 bench/doc_section.py "$doc" x11 e2e
echo "Wrote the bench-x11 section of $doc"
exit "$status"
