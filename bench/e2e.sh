#!/usr/bin/env bash
# make bench-e2e: the CPU time per frame of the Linux program and of the Windows build under
# Wine, on one Xvfb at 1920x1080, over the same number of frames, in graphic modes 2, 1 and 0.
# Both run qvSaverCounted (the saver with a frame counter around its window procedure, see
# e2e/frame_counter.cpp) full-screen with the bundled samples. CPU is read from the scheduler's
# per-thread run time (/proc/PID/task/*/schedstat) at the first counted frame after the warm-up
# and again FRAMES frames later: the saver's process alone on Linux; under Wine every process
# of the session's prefix (the program, wineserver, services, explorer ...). The X server's CPU
# is shown apart. Prints a table and rewrites the end-to-end section of docs/performance.md.
# Environment: QV_E2E_FRAMES (default 300), QV_E2E_WARMUP (default 60 frames),
# QV_E2E_REPETITIONS (runs per mode and program, default 3), QV_E2E_TARGET (the ratio of CPU per
# frame, Linux to Wine, that each mode must reach, default 0.1).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
frames=${QV_E2E_FRAMES:-300}
warmup=${QV_E2E_WARMUP:-60}
repetitions=${QV_E2E_REPETITIONS:-3}
target=${QV_E2E_TARGET:-0.1}
linux_tree=build/perf-e2e-linux
windows_tree=build/perf-e2e-windows

configure() {  # tree, extra options...
  local tree=$1
  shift
  [[ -f "$tree/build.ninja" ]] ||
    cmake -S "$root" -B "$tree" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQV_BUILD_BENCH=ON \
      -DQV_BUILD_TESTS=OFF "$@" >/dev/null
  cmake --build "$tree" --parallel --target qvSaverCounted qv_samples
}
echo "Building the counted saver for Linux ($linux_tree) and Windows ($windows_tree)"
configure "$linux_tree"
configure "$windows_tree" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake"

# shellcheck source=../tools/wine-session.sh
source tools/wine-session.sh
work="$qv_session_dir/e2e"
mkdir -p "$work"
export XDG_CONFIG_HOME="$work/config"
xvfb_pid=$qv_xvfb_pid

# Nanoseconds on the CPU of every thread of the given processes.
cpu_ns() {
  local total=0 pid t
  for pid in "$@"; do
    for t in /proc/"$pid"/task/*/schedstat; do
      [[ -r "$t" ]] || continue
      read -r ns _ <"$t" 2>/dev/null || continue
      total=$((total + ns))
    done
  done
  echo "$total"
}

# The processes of this session's Wine prefix.
wine_pids() {
  local p
  for p in /proc/[0-9]*; do
    { tr '\0' '\n' <"$p/environ" | grep -qxF "WINEPREFIX=$WINEPREFIX"; } 2>/dev/null && echo "${p#/proc/}"
  done
  return 0
}

counter_value() {  # counter file -> "frames composer"
  [[ -r "$1" ]] && head -c 40 "$1" 2>/dev/null | awk 'NF == 2 { print $1, $2 }'
  return 0
}

# cpu_split pids...: "all program wineserver" nanoseconds: every given process, the one that
# runs qvSaverCounted, and Wine's server.
cpu_split() {
  local all=0 program=0 server=0 pid ns name
  for pid in "$@"; do
    ns=$(cpu_ns "$pid")
    all=$((all + ns))
    name=$(cat "/proc/$pid/comm" 2>/dev/null || true)
    if [[ "$name" == wineserver* ]]; then
      server=$((server + ns))
    elif tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null | grep -q qvSaverCounted; then
      program=$((program + ns))
    fi
  done
  echo "$all $program $server"
}

# run_one platform mode: prints "frames cpu_ns program_ns wineserver_ns xvfb_ns ms composer"
# of the measured span.
run_one() {
  local platform=$1 mode=$2 counter pid saver_pids
  if [[ "$platform" == linux ]]; then
    counter="$linux_tree/qvSaverCounted.frames"
    mkdir -p "$XDG_CONFIG_HOME/qvScreenSaver"
    printf 'Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\Zelkor_Programs\\qvScreenSaver]\r\n"GraphicMode"=dword:%08x\r\n' \
      "$mode" >"$XDG_CONFIG_HOME/qvScreenSaver/registry.reg"
    rm -f "$counter"
    "$linux_tree/qvSaverCounted" /s &
  else
    counter="$windows_tree/qvSaverCounted.frames"
    "$QV_WINE" reg add 'HKCU\Software\Zelkor_Programs\qvScreenSaver' /v GraphicMode /t REG_DWORD /d "$mode" /f >/dev/null 2>&1
    rm -f "$counter"
    "$QV_WINE" "$windows_tree/qvSaverCounted.scr" /s &
  fi
  pid=$!
  local deadline=$((SECONDS + 90)) v n composer=none t1="" c1 x1 n1 s1
  while ((SECONDS < deadline)); do
    v=$(counter_value "$counter")
    n=${v%% *}
    [[ -n "$v" ]] && composer=${v##* }
    if [[ -n "$v" && -z "$t1" && $n -ge $warmup ]]; then
      if [[ "$platform" == linux ]]; then saver_pids=$pid; else saver_pids=$(wine_pids); fi
      # shellcheck disable=SC2086
      c1=($(cpu_split $saver_pids))
      x1=$(cpu_ns "$xvfb_pid")
      n1=$(counter_value "$counter")
      n1=${n1%% *}
      s1=$(date +%s%N)
      t1=1
    elif [[ -n "$t1" && -n "$v" && $n -ge $((n1 + frames)) ]]; then
      if [[ "$platform" == wine ]]; then saver_pids=$(wine_pids); fi
      # shellcheck disable=SC2086
      local c2 x2 n2 s2
      c2=($(cpu_split $saver_pids))
      x2=$(cpu_ns "$xvfb_pid")
      n2=$(counter_value "$counter")
      n2=${n2%% *}
      s2=$(date +%s%N)
      kill "$pid" 2>/dev/null || true
      wait "$pid" 2>/dev/null || true
      echo "$((n2 - n1)) $((c2[0] - c1[0])) $((c2[1] - c1[1])) $((c2[2] - c1[2])) $((x2 - x1)) $(((s2 - s1) / 1000000)) $composer"
      return 0
    fi
    sleep 0.02
  done
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  echo "0 0 0 0 0 0 $composer"
}

load_before=$(cut -d' ' -f1 /proc/loadavg)
results=()
for ((rep = 1; rep <= repetitions; rep++)); do
  for mode in 2 1 0; do
    for platform in linux wine; do
      echo "Run $rep of $repetitions, mode $mode on $platform: $warmup frames of warm-up, then $frames frames"
      results+=("$mode $platform $(run_one "$platform" "$mode")")
      echo "  frames cpu_ns program_ns wineserver_ns xvfb_ns ms composer: ${results[-1]#* * }"
    done
  done
done

# Per mode and program, the median of the runs that drew frames (lowest-highest); the ratios
# are of those medians.
table=$(printf '%s\n' "${results[@]}" | awk -v target="$target" -v reps="$repetitions" '
  function sorted(list, v, n, i, j, t) {
    n = split(list, v, " ")
    for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (v[j] + 0 < v[i] + 0) { t = v[i]; v[i] = v[j]; v[j] = t }
    return n
  }
  function median(list, v, n) {
    n = sorted(list, v)
    return n == 0 ? -1 : n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
  }
  function shown(list, v, n) {
    n = sorted(list, v)
    if (n == 0) return "n/a"
    return sprintf("%.3f (%.3f-%.3f)", median(list), v[1], v[n])
  }
  function ratio(a, b) { return a > 0 && b > 0 ? sprintf("%.3f", a / b) : "n/a" }
  { key = $1 SUBSEP $2; n = $3; by[key] = $9
    if (n > 0) {
      runs[key]++; fr[key] = fr[key] " " n; wall[key] = wall[key] " " $8; fps[key] = fps[key] " " n * 1000 / $8
      cpu[key] = cpu[key] " " $4 / n / 1e6; prog[key] = prog[key] " " $5 / n / 1e6
      wsrv[key] = wsrv[key] " " $6 / n / 1e6; other[key] = other[key] " " ($4 - $5 - $6) / n / 1e6
      xs[key] = xs[key] " " $7 / n / 1e6; both[key] = both[key] " " ($4 + $7) / n / 1e6
    } }
  END {
    print "| mode | program | drawn by | runs | frames a run | wall ms a run | frames a second | CPU ms per frame | of it: the program | of it: wineserver | of it: other Wine processes | X server CPU ms per frame | both |"
    print "|---|---|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|"
    for (m = 2; m >= 0; m--)
      for (p = 0; p < 2; p++) {
        pl = p ? "wine" : "linux"; key = m SUBSEP pl
        printf("| %d | %s | %s | %d/%d | %.0f | %.0f | %.1f | %s | %s | %s | %s | %s | %s |\n", m,
               p ? "Windows build under Wine" : "Linux program", by[key], runs[key], reps, median(fr[key]), median(wall[key]), median(fps[key]),
               shown(cpu[key]), shown(prog[key]), p ? shown(wsrv[key]) : "", p ? shown(other[key]) : "",
               shown(xs[key]), shown(both[key]))
      }
    print ""
    print "| mode | Linux / Wine, CPU per frame (target at most " target ") | verdict | Linux / Wine, X server CPU per frame | Linux / Wine, both |"
    print "|---|---:|---|---:|---:|"
    for (m = 2; m >= 0; m--) {
      l = m SUBSEP "linux"; w = m SUBSEP "wine"
      lc = median(cpu[l]); wc = median(cpu[w])
      verdict = lc > 0 && wc > 0 ? (lc / wc <= target ? "met" : "MISSED") : "not measured (a run drew no frames)"
      printf("| %d | %s | %s | %s | %s |\n", m, ratio(lc, wc), verdict, ratio(median(xs[l]), median(xs[w])),
             ratio(median(both[l]), median(both[w])))
    }
  }')

echo
echo "$table"

section=$(
  echo "<!-- bench-e2e: begin -->"
  echo "## End to end: Linux program and Windows build under Wine"
  echo
  echo "Written by \`make bench-e2e\` (bench/e2e.sh) on $(date '+%Y-%m-%d %H:%M'): $(awk -F': ' '/^model name/ { print $2; exit }' /proc/cpuinfo),"
  echo "$(nproc) logical processors, load average $load_before at the start and $(cut -d' ' -f1 /proc/loadavg) at the end; the machine is shared."
  echo "Xvfb at 1920x1080 with MIT-SHM, the bundled samples, $repetitions runs per mode and program (taking turns), each"
  echo "$warmup frames of warm-up then $frames frames; a figure is the median of the runs with the lowest and highest"
  echo "in brackets. CPU: the saver's process on Linux; every process of the Wine prefix for the Windows"
  echo "build, split into the process that runs the .scr, wineserver and the rest (Wine's services). The"
  echo "X server's CPU is apart; both = CPU + X server CPU. The programs are paced by their own timers,"
  echo "whose frames a second differ under Wine; the ratios are of CPU per frame."
  echo
  echo "$table"
  echo "<!-- bench-e2e: end -->"
)
doc=docs/performance.md
echo "$section" | python3 bench/doc_section.py "$doc" e2e
echo
echo "Wrote the end-to-end section of $doc"
