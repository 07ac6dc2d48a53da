#!/usr/bin/env bash
# End to end: a definitions file that names devices (con, COM1, prn, lpt2) beside real images,
# full screen in GDI mode. The start shows one message box, for the first device name; once it
# is answered the saver shows the other images, and a key (first run) or a click (second run)
# ends it. Every device entry has its line: -v's on stderr on Linux, the debug output under
# Wine (WINEDEBUG=warn+seh).
# Usage: reserved_names_e2e.sh linux PROGRAM     (run through tools/with-xvfb.sh)
#        reserved_names_e2e.sh wine PROGRAM.scr  (on the display and prefix of tools/wine-session.sh)
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../support/e2e.sh
source "$here/../support/e2e.sh" reserved "$@"
samples=$(dirname "$program")  # the build puts the sample images beside the program

images=$work/images
mkdir -p "$images"
cp "$samples/ball.bmp" "$samples/moon.jpg" "$images/"
printf '41,con.bmp\r\n42,ball.bmp\r\n43,COM1.png\r\n44,prn\r\n45,moon.jpg\r\n46,lpt2.gif\r\n' >"$images/defs.txt"
folder=$images
[[ $mode == wine ]] && folder=$("$wine" winepath -w "$images" 2>/dev/null | tr -d '\r')
qv_store_settings Path="$folder" File=defs.txt GraphicMode=dword:2 || fail "reg add"

# The lines of the run: stderr on Linux, the text of the debug output's lines under Wine.
lines() {
  if [[ $mode == linux ]]; then
    grep -E '^(graphics|image [0-9]+|definitions)[ :]' "$work/out.log"
  else
    sed -n 's/^[0-9a-f]*:warn:[a-z]*:OutputDebugStringA "\(.*\)\\n"$/\1/p' "$work/out.log" | sed 's/\\\\/\\/g'
  fi
}
# Unique colours on the screen: 1 while it is one colour, many once the sprites are drawn.
colours() { xwd -root -silent | convert xwd:- -format '%k' info: 2>/dev/null || echo 0; }

for ending in key click; do
  if [[ $mode == linux ]]; then
    qv_launch /s -v
  else
    WINEDEBUG=warn+seh,warn+debugstr qv_launch /s
  fi
  # Every message box that appears is answered with Return; the watch goes on until the
  # sprites are on the screen and for three seconds more, long enough for a second box.
  declare -A seen=()
  shown=0
  deadline=$((SECONDS + 90))
  while ((SECONDS < deadline)); do
    kill -0 "$pid" 2>/dev/null || fail "$ending run: the saver ended by itself: $(tail -n 5 "$work/out.log")"
    for box in $(xdotool search --name '^Error in filename$' 2>/dev/null); do
      [[ -n "${seen[$box]:-}" ]] && continue
      seen[$box]=1
      sleep 0.3
      xdotool key Return
    done
    if ((shown == 0)) && (($(colours) > 20)); then
      shown=$SECONDS
    fi
    ((shown > 0 && SECONDS - shown >= 3)) && break
    sleep 0.2
  done
  ((shown > 0)) || fail "$ending run: the sprites never showed"
  [[ ${#seen[@]} -eq 1 ]] || fail "$ending run: ${#seen[@]} message boxes, not one"
  (($(colours) > 20)) || fail "$ending run: the sprites went away"
  if [[ $ending == key ]]; then xdotool key space; else xdotool click 1; fi
  qv_await_exit 30 || fail "a $ending after the message box did not end the saver"
  [[ $status -eq 0 ]] || fail "$ending run: exit status $status"
  for entry in '41 .*con\.bmp' '43 .*COM1\.png' '44 .*prn' '46 .*lpt2\.gif'; do
    lines | grep -qE "^image ${entry%% *} \(${entry#* }\): passed over \(the name is reserved for a device\)$" ||
      fail "$ending run: no line for image ${entry%% *}: $(lines)"
  done
  [[ $(lines | grep -c '^image .*: passed over') -eq 4 ]] || fail "$ending run: lines for other images: $(lines)"
  echo "ok: one message box, then the sprites; a $ending ended the saver"
  passed=$((passed + 1))
  unset seen
done
echo "$passed passed, 0 failed"
