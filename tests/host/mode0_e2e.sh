#!/usr/bin/env bash
# End to end: the saver program in graphic mode 0 (Direct3D 9) on the X display. With opacity
# 256 the sprites are invisible and the screen shows only the dark background; with opacity 160
# and the depth order on, scaled, translucent, tinted sprites appear. Either way Direct3D works,
# so "GraphicMode" stays 0, and a key ends the saver.
# Usage: mode0_e2e.sh linux PROGRAM     (run through tools/with-xvfb.sh)
#        mode0_e2e.sh wine PROGRAM.scr  (on the display and prefix of tools/wine-session.sh;
#                                        NO_D3DX=1 disables d3dx9_43.dll)
# With SCREENSHOT=file.png it keeps the picture of the visible run.
set -uo pipefail
# shellcheck source=../support/e2e.sh
source "$(dirname "$0")/../support/e2e.sh" mode0 "$@"
[[ $mode == wine && -n "${NO_D3DX:-}" ]] && export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:+$WINEDLLOVERRIDES;}d3dx9_43=d"

store() {  # opacity: mode 0, depth order on; the base folder is the program's own (the samples)
  qv_store_settings GraphicMode=dword:0 Opacity=dword:"$1" Z_OrderMode=dword:1 || fail "reg add"
}

# Runs the saver for a few seconds and saves the screen as $1, once the saver covers it: a key
# pressed before its window is there would be lost. With a second argument N, goes on taking the
# picture (up to a minute, for a start on a busy machine) until N pixels show sprites.
run() {
  qv_launch /s
  sleep "${QV_MODE0_SECONDS:-5}"
  for _ in $(seq 30); do
    kill -0 "$pid" 2>/dev/null || fail "the saver ended by itself: $(cat "$work/out.log")"
    import -window root "$1" || fail "no screenshot"
    if [[ $(convert "$1" -format '%[fx:maxima]' info:) != 0 ]]; then
      [[ -z "${2:-}" || $(census "$1") -gt $2 ]] && return 0
    fi
    sleep 2
  done
}

stop() {
  xdotool key space
  qv_await_exit 30 || fail "a key did not end the saver"
}

# Prints how many pixels of the picture are brighter than the background can be on this display
# (qv_background_limits): a count of "sprite" pixels.
# The header ends at the single whitespace after its fourth field: a first pixel whose bytes
# look like whitespace (a background with red 10 or 32) belongs to the pixels.
census() {
  convert "$1" -depth 8 ppm:- | python3 -c '
import re, sys
top_r, top_g, top_b = map(int, sys.argv[1:4])
data = sys.stdin.buffer.read()
header = re.match(rb"P6\s+\d+\s+\d+\s+\d+\s", data)
pixels = data[header.end():]
bright = 0
for i in range(0, len(pixels) - 2, 3):
    r, g, b = pixels[i], pixels[i + 1], pixels[i + 2]
    if r > top_r or g > top_g or b > top_b:
        bright += 1
print(bright)' $limits
}

store 256
run "$work/invisible.png"
limits=$(qv_background_limits) || fail "no screenshot for the background's limits"
stop
stored=$(qv_stored_dword GraphicMode)
[[ $stored == 0 ]] || fail "GraphicMode changed to ${stored:-nothing}: Direct3D did not start"
bright=$(census "$work/invisible.png")
if [[ $bright -ne 0 ]]; then
  # Which colours cover the screen, and what the saver said: a failure here explains itself.
  convert "$work/invisible.png" -format %c histogram:info:- | sort -rn | head -3
  tail -n 5 "$work/out.log"
  fail "opacity 256 should hide every sprite, but $bright pixels are brighter than the background"
fi
passed=$((passed + 1))

store 160
run "$work/visible.png" 2000
stop
stored=$(qv_stored_dword GraphicMode)
[[ $stored == 0 ]] || fail "GraphicMode changed to ${stored:-nothing} in the visible run"
bright=$(census "$work/visible.png")
[[ $bright -gt 2000 ]] || fail "only $bright sprite pixels with opacity 160"
passed=$((passed + 1))
[[ -n "${SCREENSHOT:-}" ]] && cp "$work/visible.png" "$SCREENSHOT"
echo "$passed passed, 0 failed"
