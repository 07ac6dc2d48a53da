#!/usr/bin/env bash
# End to end for the Windows build on a 16-bit display: a private Xvfb at depth 16 and a
# temporary Wine prefix; the saver in graphic mode 1 must fall to GDI (DirectDraw is used at 24
# and 32 bits only), still show the sprites, and store nothing ("GraphicMode" stays 1).
# Usage: wine16_e2e.sh PROGRAM.scr
set -uo pipefail
program=${1:?the program}
here=$(cd "$(dirname "$0")" && pwd)
wine=${QV_WINE:-/usr/lib/wine/wine64}
dir=$(mktemp -d -t qvwine16.XXXXXX)
cleanup() {
  WINEPREFIX="$dir/prefix" /usr/lib/wine/wineserver -k 2>/dev/null
  [[ -n "${xvfb:-}" ]] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
  rm -rf "$dir"
}
trap cleanup EXIT
display=150
while [[ -e /tmp/.X11-unix/X$display || -e /tmp/.X$display-lock ]]; do display=$((display + 1)); done
Xvfb ":$display" -screen 0 1280x720x16 -nolisten tcp >"$dir/xvfb.log" 2>&1 &
xvfb=$!
for _ in $(seq 100); do [[ -e /tmp/.X11-unix/X$display ]] && break; sleep 0.1; done
export DISPLAY=":$display" WINEPREFIX="$dir/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
mkdir -p "$WINEPREFIX"
"$wine" wineboot -i >"$dir/wineboot.log" 2>&1
"$wine" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
EXPECT_MODE=1 bash "$here/saver_mode1_e2e.sh" wine "$program"
