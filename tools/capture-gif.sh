#!/usr/bin/env bash
# Records the saver as an animated GIF: runs it full screen on a private Xvfb, captures N frames
# with xwd and assembles them with ImageMagick (the README's animation, make gif).
# Usage: tools/capture-gif.sh PROGRAM OUTPUT.gif [frames] [interval ms] [WIDTHxHEIGHT] [args...]
#   defaults: 36 frames, 100 ms apart, 640x360, the saver's own /s
# Extra arguments go to the program instead of /s (e.g. -root -fps). GRAPHIC_MODE=0|1|2 picks the
# back-end (Direct3D, DirectDraw, GDI); unset, the saver's default.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
program=${1:?usage: $0 PROGRAM OUTPUT.gif [frames] [interval ms] [WIDTHxHEIGHT] [args...]}
output=${2:?usage: $0 PROGRAM OUTPUT.gif [frames] [interval ms] [WIDTHxHEIGHT] [args...]}
frames=${3:-36}
interval=${4:-100}
size=${5:-640x360}
shift $(($# < 5 ? $# : 5))
args=("$@")
[[ ${#args[@]} -gt 0 ]] || args=(/s)
[[ -x "$program" ]] || { echo "not a program: $program" >&2; exit 1; }
command -v convert >/dev/null && command -v xwd >/dev/null ||
  { echo "needs ImageMagick and xwd (tools/deps.sh linux)" >&2; exit 1; }
[[ "$frames" =~ ^[0-9]+$ && $frames -ge 2 ]] || { echo "frames: a number of at least 2" >&2; exit 2; }
[[ "$interval" =~ ^[0-9]+$ && $interval -ge 10 ]] || { echo "interval: at least 10 ms" >&2; exit 2; }
[[ "$size" =~ ^[0-9]+x[0-9]+$ ]] || { echo "size: WIDTHxHEIGHT" >&2; exit 2; }

work=$(mktemp -d -t qvgif.XXXXXX)
trap 'rm -rf "$work"' EXIT
if [[ -n "${GRAPHIC_MODE:-}" ]]; then
  [[ "$GRAPHIC_MODE" =~ ^[012]$ ]] || { echo "GRAPHIC_MODE: 0, 1 or 2" >&2; exit 2; }
  # The settings file of the Linux layer, in the registry export format.
  mkdir -p "$work/config/qvScreenSaver"
  printf 'Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\Zelkor_Programs\\qvScreenSaver]\r\n"GraphicMode"=dword:%08x\r\n' \
    "$GRAPHIC_MODE" >"$work/config/qvScreenSaver/registry.reg"
fi

# The recording runs inside its own Xvfb; the program's settings stay in the work folder, so
# it shows the samples beside it.
cat >"$work/record.sh" <<'RECORD'
set -euo pipefail
work=$1; frames=$2; interval=$3; shift 3
XDG_CONFIG_HOME="$work/config" "$@" &
saver=$!
trap 'kill $saver 2>/dev/null; wait $saver 2>/dev/null || true' EXIT
sleep 2  # start-up, first frames
seconds=$(awk "BEGIN { print $interval / 1000 }")
for i in $(seq -w 1 "$frames"); do
  xwd -root -silent >"$work/frame-$i.xwd"
  sleep "$seconds"
done
RECORD
# tools/with-xvfb.sh makes a 1280x720 screen; the recording wants its own size.
# shellcheck source=xvfb.sh
source "$root/tools/xvfb.sh"
qv_start_xvfb "${size}x24" $((150 + $$ % 50))
xvfb=$qv_xvfb_pid
trap 'kill $xvfb 2>/dev/null; wait $xvfb 2>/dev/null; rm -rf "$work"' EXIT
DISPLAY=$qv_xvfb_display bash "$work/record.sh" "$work" "$frames" "$interval" "$program" "${args[@]}"

# Delay in hundredths of a second; one shared palette keeps the file small and the colours
# steady from frame to frame.
delay=$(( (interval + 5) / 10 ))
convert -delay "$delay" -loop 0 "$work"/frame-*.xwd +dither -colors 96 -layers Optimize "$output"
echo "$(ls -l "$output" | awk '{ print $5 }') bytes, $frames frames: $output"
