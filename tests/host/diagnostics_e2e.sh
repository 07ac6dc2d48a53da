#!/usr/bin/env bash
# End to end: the diagnostic lines of the saver program, one run per row of a table: the
# back-end of each graphic mode and the fallbacks that a display or a missing runtime forces,
# each line with its reason, and the mode stored after the run. The root window is a child of
# the desktop, which neither Direct3D nor DirectDraw makes exclusive; it covers the screen, so
# its fallbacks are stored as a full-screen run's are. On Linux the lines are -v's on
# stderr, and a run without -v must write none; the Windows build always writes them with
# OutputDebugStringW, which Wine prints on its seh channel (WINEDEBUG=warn+seh).
# Usage: diagnostics_e2e.sh linux PROGRAM     (run through tools/with-xvfb.sh)
#        diagnostics_e2e.sh wine PROGRAM.scr  (on the display and prefix of tools/wine-session.sh)
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../support/e2e.sh
source "$here/../support/e2e.sh" diagnostics "$@"
# shellcheck source=../../tools/xvfb.sh
source "$here/../../tools/xvfb.sh"
own_xvfb=
qv_cleanup_extra() { [[ -n "$own_xvfb" ]] && kill "$own_xvfb" 2>/dev/null; }

# The diagnostic lines of the last run, one a line: stderr on Linux; under Wine the text of
# each OutputDebugStringA line of its debug output (OutputDebugStringW goes through it), with
# the escaped end of line taken off.
# Only the back-ends' lines and those of entries passed over: each picture's own line is the
# imaging tests' business.
lines() {
  if [[ $mode == linux ]]; then
    cat "$work/out.log"
  else
    sed -n 's/^[0-9a-f]*:warn:[a-z]*:OutputDebugStringA "\(.*\)\\n"$/\1/p' "$work/out.log"
  fi | grep -E '^(graphics|definitions): |^image [0-9]+ \(.*\): passed over'
}

# Ends the full-screen saver with a key, pressed again until it goes (a key pressed before its
# window covers the screen is not its own), or a preview with SIGTERM. Sets status.
end_run() {
  if [[ $1 == -root* ]]; then
    kill "$pid"
    qv_await_exit 30 || fail "$2: SIGTERM did not end the preview"
    return
  fi
  for _ in $(seq 60); do
    kill -0 "$pid" 2>/dev/null || break
    xdotool key space
    sleep 0.5
  done
  qv_await_exit 30 || fail "$2: no key ended the saver"
}

# One row: the case, the stored mode, the switches, the display depth (Linux) or the libraries
# disabled (Wine), the lines expected (" // " between them; none: no line at all) and the mode
# stored afterwards.
run_case() {
  local name=$1 graphic=$2 switches=$3 setting=$4 expected=$5 after=$6
  qv_store_settings GraphicMode=dword:"$graphic" || fail "$name: reg add"
  local -a args
  read -r -a args <<<"$switches"
  if [[ $mode == linux ]]; then
    if [[ $setting == 16 ]]; then
      qv_start_xvfb 1280x720x16 $((200 + $$ % 40)) || fail "$name: no 16-bit Xvfb"
      own_xvfb=$qv_xvfb_pid
      DISPLAY=$qv_xvfb_display qv_launch "${args[@]}"
    else
      qv_launch "${args[@]}"
    fi
  else
    WINEDEBUG=warn+seh,warn+debugstr WINEDLLOVERRIDES="${WINEDLLOVERRIDES:+$WINEDLLOVERRIDES;}${setting:+$setting=d}" \
      qv_launch "${args[@]}"
  fi
  # The lines are written while the saver starts; wait for the last one expected.
  local last=${expected##* // }
  for _ in $(seq 300); do
    [[ $expected == none ]] && { sleep 3; break; }
    lines | grep -qxF -- "$last" && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  if [[ $setting == 16 ]]; then
    DISPLAY=$qv_xvfb_display end_run "$switches" "$name"
    kill "$own_xvfb" 2>/dev/null
    wait "$own_xvfb" 2>/dev/null
    own_xvfb=
  else
    end_run "$switches" "$name"
  fi
  [[ $status -eq 0 ]] || fail "$name: exit status $status"
  local want got
  want=$([[ $expected == none ]] || sed 's| // |\n|g' <<<"$expected")
  got=$(lines)
  [[ "$got" == "$want" ]] || fail "$name: the lines were
$got
and not
$want"
  local stored
  stored=$(qv_stored_dword GraphicMode)
  [[ $stored == "$after" ]] || fail "$name: GraphicMode is ${stored:-not stored}, expected $after"
  echo "ok: $name"
  passed=$((passed + 1))
}

if [[ $mode == linux ]]; then
  cases='mode 0|0|/s -v|24|graphics: Direct3D 9|0
mode 1|1|/s -v|24|graphics: DirectDraw|1
mode 2|2|/s --verbose|24|graphics: GDI|2
mode 1 on a 16-bit display|1|/s -v|16|graphics: DirectDraw failed (colour depth 16 bits, not 24 or 32); trying GDI // graphics: GDI|1
mode 0 in the root window, a child window that cannot be exclusive|0|-root -v|24|graphics: Direct3D 9 failed (CreateDevice 0x8876086c); trying DirectDraw // graphics: GraphicMode 1 stored for the next start // graphics: DirectDraw failed (SetCooperativeLevel 0x80070057); trying GDI // graphics: GraphicMode 2 stored for the next start // graphics: GDI|2
mode 0 without -v|0|/s|24|none|0
mode 0 in the root window without -v|0|-root|24|none|2'
else
  cases='mode 0|0|/s||graphics: Direct3D 9|0
mode 1|1|/s||graphics: DirectDraw|1
mode 2|2|/s||graphics: GDI|2
mode 0 without d3d9.dll|0|/s|d3d9|graphics: Direct3D 9 failed (d3d9.dll not loaded, error 126); trying DirectDraw // graphics: GraphicMode 1 stored for the next start // graphics: DirectDraw|1
mode 0 without d3d9.dll and ddraw.dll|0|/s|d3d9,ddraw|graphics: Direct3D 9 failed (d3d9.dll not loaded, error 126); trying DirectDraw // graphics: GraphicMode 1 stored for the next start // graphics: DirectDraw failed (ddraw.dll not loaded, error 126); trying GDI // graphics: GraphicMode 2 stored for the next start // graphics: GDI|2'
fi
while IFS='|' read -r name graphic switches setting expected after; do
  run_case "$name" "$graphic" "$switches" "$setting" "$expected" "$after" </dev/null
done <<<"$cases"
echo "$passed passed, 0 failed"
