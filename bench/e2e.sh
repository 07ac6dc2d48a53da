#!/usr/bin/env bash
# make bench-e2e: the CPU time per frame of the Linux program and of the Windows build under
# Wine, on one Xvfb at 1920x1080, over the same number of frames, in graphic modes 2 and 0.
# Both run qvSaverCounted (the saver with a frame counter around its window procedure, see
# e2e/frame_counter.cpp) full-screen with the bundled samples. CPU is read from the scheduler's
# per-thread run time (/proc/PID/task/*/schedstat) at the first counted frame after the warm-up
# and again FRAMES frames later: the saver's process alone on Linux; under Wine every process
# of the session's prefix (the program, wineserver, services, explorer ...). The X server's CPU
# is shown apart. Prints a table and rewrites the end-to-end section of docs/performance.md.
# Environment: QV_E2E_FRAMES (default 300), QV_E2E_WARMUP (default 60 frames).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
frames=${QV_E2E_FRAMES:-300}
warmup=${QV_E2E_WARMUP:-60}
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

# run_one platform mode: prints "frames cpu_ns xvfb_ns seconds composer" of the measured span.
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
      c1=$(cpu_ns $saver_pids)
      x1=$(cpu_ns "$xvfb_pid")
      n1=$(counter_value "$counter")
      n1=${n1%% *}
      s1=$(date +%s%N)
      t1=1
    elif [[ -n "$t1" && -n "$v" && $n -ge $((n1 + frames)) ]]; then
      if [[ "$platform" == wine ]]; then saver_pids=$(wine_pids); fi
      # shellcheck disable=SC2086
      local c2 x2 n2 s2
      c2=$(cpu_ns $saver_pids)
      x2=$(cpu_ns "$xvfb_pid")
      n2=$(counter_value "$counter")
      n2=${n2%% *}
      s2=$(date +%s%N)
      kill "$pid" 2>/dev/null || true
      wait "$pid" 2>/dev/null || true
      echo "$((n2 - n1)) $((c2 - c1)) $((x2 - x1)) $(((s2 - s1) / 1000000)) $composer"
      return 0
    fi
    sleep 0.02
  done
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  echo "0 0 0 0 $composer"
}

results=()
for mode in 2 0; do
  for platform in linux wine; do
    echo "Running mode $mode on $platform: $warmup frames of warm-up, then $frames frames"
    results+=("$mode $platform $(run_one "$platform" "$mode")")
  done
done

table=$(printf '%s\n' "${results[@]}" | awk -v frames="$frames" '
  { mode = $1; platform = $2; n = $3; cpu = $4; xcpu = $5; ms = $6; composer = $7
    per[mode, platform] = n > 0 ? cpu / n / 1e6 : -1
    row[mode, platform] = sprintf("| %s | %s | %s | %d | %.0f | %s | %s |", mode, platform == "linux" ? "Linux program" : "Windows build under Wine",
      composer, n, ms, n > 0 ? sprintf("%.3f", cpu / n / 1e6) : "n/a", n > 0 ? sprintf("%.3f", xcpu / n / 1e6) : "n/a") }
  END {
    print "| mode | program | drawn by | frames | wall ms | CPU ms per frame | X server CPU ms per frame |"
    print "|---|---|---|---:|---:|---:|---:|"
    for (m = 2; m >= 0; m -= 2) { print row[m, "linux"]; print row[m, "wine"] }
    print ""
    for (m = 2; m >= 0; m -= 2) {
      l = per[m, "linux"]; w = per[m, "wine"]
      if (l > 0 && w > 0)
        printf("- mode %d: Linux uses %.3f of the CPU per frame of Wine (target at most 0.25): %s\n", m, l / w, l / w <= 0.25 ? "met" : "MISSED")
      else
        printf("- mode %d: not measured (a run drew no frames)\n", m)
    }
  }')

echo
echo "$table"

section=$(
  echo "<!-- bench-e2e: begin -->"
  echo "## End to end: Linux program and Windows build under Wine"
  echo
  echo "Written by \`make bench-e2e\` (bench/e2e.sh) on $(date '+%Y-%m-%d %H:%M'), Xvfb at 1920x1080, the bundled"
  echo "samples, $warmup frames of warm-up then $frames frames each. CPU: the saver's process on Linux; every"
  echo "process of the Wine prefix (the program, wineserver and Wine's services) for the Windows build."
  echo
  echo "$table"
  echo "<!-- bench-e2e: end -->"
)
doc=docs/performance.md
echo "$section" | python3 bench/doc_section.py "$doc" e2e
echo
echo "Wrote the end-to-end section of $doc"
