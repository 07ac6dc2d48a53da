#!/usr/bin/env bash
# End to end: the saver program full-screen in graphic mode 1 (DirectDraw) on the X display with
# the bundled samples. After a few seconds a screenshot must show the sprites over the dark
# background, the saver must still run, and "GraphicMode" must still be 1 (a failed DirectDraw
# start in full screen would have stored 2). With SCREENSHOT=file.png the picture is kept.
# Usage: saver_mode1_e2e.sh linux PROGRAM     (run through tools/with-xvfb.sh)
#        saver_mode1_e2e.sh wine PROGRAM.scr  (on the display and prefix of tools/wine-session.sh)
# With EXPECT_MODE=N the stored mode must be N instead (for runs where DirectDraw cannot start).
# With GRAPHIC_MODE=N the saver runs in mode N instead (2: GDI), and by default must keep it.
# Under Wine, MISSING_DLLS (such as "d3d9,ddraw") are disabled, as on a Windows without those
# runtimes.
set -uo pipefail
# shellcheck source=../support/e2e.sh
source "$(dirname "$0")/../support/e2e.sh" mode1 "$@"
graphic=${GRAPHIC_MODE:-1}
expected=${EXPECT_MODE:-$graphic}
[[ $mode == wine && -n "${MISSING_DLLS:-}" ]] &&
  export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:+$WINEDLLOVERRIDES;}${MISSING_DLLS}=d"

# The graphic mode only: the first start stores the program's folder, where the samples are.
qv_store_settings GraphicMode=dword:"$graphic" || fail "reg add"
# The picture: mostly the dark drifting background (no component above its limits on this
# display, qv_background_limits), and sprites, whose pixels are brighter, over a fair part of it.
# A black or a frozen-white screen fails both.
picture_shows_sprites() {
  convert "$1" -depth 8 rgb:"$work/shot.rgb" || return 1
  python3 - "$work/shot.rgb" $limits <<'PY'
import sys
top_r, top_g, top_b = map(int, sys.argv[2:5])
data = open(sys.argv[1], "rb").read()
n = len(data) // 3
dark = bright = black = 0
for i in range(0, n * 3, 3 * 7):  # every seventh pixel is plenty
    r, g, b = data[i], data[i + 1], data[i + 2]
    if r == g == b == 0:
        black += 1
    elif r <= top_r and g <= top_g and b <= top_b:
        dark += 1
    elif max(r, g, b) > 120:
        bright += 1
total = dark + bright + black
print(f"background {dark}, sprite-like {bright}, black {black} of {total} samples")
sys.exit(0 if dark > total * 0.5 and bright > total * 0.005 else 1)
PY
}

# A few seconds at least (a failed DirectDraw start shows within them), then as long as the
# start takes on a busy machine: screenshots until one shows the sprites, up to a minute.
qv_launch /s
sleep "${QV_E2E_SECONDS:-4}"
limits=$(qv_background_limits) || fail "no screenshot for the background's limits"
shot=$work/shot.png
shown=0
for _ in $(seq 30); do
  kill -0 "$pid" 2>/dev/null || fail "the saver ended by itself: $(cat "$work/out.log")"
  xwd -root -silent | convert xwd:- "$shot" || fail "no screenshot"
  picture_shows_sprites "$shot" && { shown=1; break; }
  sleep 2
done
echo "screenshot of $DISPLAY: $(identify -format '%wx%h' "$shot" 2>/dev/null)"
[[ -n "${SCREENSHOT:-}" ]] && cp "$shot" "$SCREENSHOT"
qv_end

stored=$(qv_stored_dword GraphicMode)
[[ $stored == "$expected" ]] || fail "GraphicMode is ${stored:-not stored}, expected $expected"
[[ $shown -eq 1 ]] || fail "the picture does not show sprites over the background"
echo "1 passed, 0 failed"
