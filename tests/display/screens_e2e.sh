#!/usr/bin/env bash
# End to end: the saver program full-screen on displays with more than one screen. The desktop
# is painted a colour of its own first; then, in every graphic mode, no pixel of that colour
# may remain on any screen:
# - two X screens: the saver's screen shows the scene, the other one is black, and a click on
#   the other screen ends the saver;
# - two RandR monitors on one screen: the scene keeps the primary monitor's size and the other
#   monitor is black;
# - two screens that RandR makes twice as wide while the saver runs, a monitor added to its own.
# Starts its own Xvfb servers (-noreset, so that the desktop colour and the monitors stay).
# Usage: screens_e2e.sh linux PROGRAM
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../support/e2e.sh
source "$here/../support/e2e.sh" screens "$@"
# shellcheck source=../../tools/xvfb.sh
source "$here/../../tools/xvfb.sh"
server=
qv_cleanup_extra() {
  [[ -n "$server" ]] && kill "$server" 2>/dev/null && wait "$server" 2>/dev/null
  server=
}

# start_server "GEOMETRY..." COMMANDS...: a private server, DISPLAY pointing at it; the
# commands run on it before the desktop is painted.
start_server() {
  qv_cleanup_extra
  QV_XVFB_ARGS=-noreset qv_start_xvfb "$1" $((120 + $$ % 40)) || fail "no Xvfb for $1"
  server=$qv_xvfb_pid
  export DISPLAY=$qv_xvfb_display
  screens=$(wc -w <<<"$1")
}

paint_desktop() {
  local n
  desktop=()
  for ((n = 0; n < screens; n++)); do
    DISPLAY=$DISPLAY.$n xsetroot -solid '#01fe02' || fail "xsetroot"
    # The colour as the screen stores it (a 16-bit screen rounds it).
    desktop[n]=$(xwd -display "$DISPLAY.$n" -root -silent |
      convert xwd:- -format '#%[hex:p{0,0}]' info:)
  done
}

# shot N FILE: the picture of screen N.
shot() { xwd -display "$DISPLAY.$1" -root -silent | convert xwd:- "$2"; }

# desktop_pixels N FILE: how many pixels of screen N show the desktop's colour.
desktop_pixels() {
  convert "$2" -format %c histogram:info:- | awk -v c="${desktop[$1]}" '
    index($0, " " c " ") { sum += $1 } END { print sum + 0 }'
}

store_mode() {
  mkdir -p "$(dirname "$reg")"
  printf 'Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\%s]\n"GraphicMode"=dword:%08x\n' \
    "$key" "$1" >"$reg"
}

# wait_covered WHAT: polls every screen until none shows the desktop; fails after 60 s (a start
# under the sanitizers on a busy machine).
wait_covered() {
  local n left tries
  for tries in $(seq 120); do
    left=0
    for ((n = 0; n < screens; n++)); do
      shot "$n" "$work/screen$n.png" || fail "no screenshot of screen $n"
      left=$((left + $(desktop_pixels "$n" "$work/screen$n.png")))
    done
    [[ $left -eq 0 ]] && return 0
    kill -0 "$pid" 2>/dev/null || fail "$1: the saver ended by itself: $(cat "$work/out.log")"
    sleep 0.5
  done
  fail "$1: $left pixels of the desktop still show"
}

# all_black FILE GEOMETRY: whether that part of the picture is black.
all_black() {
  [[ $(convert "$1" -crop "$2" +repage -format '%[max]' info:) == 0 ]]
}

stop_saver() {
  qv_end
}

# Two X screens, the second one at 16 bits.
start_server "1280x720x24 800x600x16"
paint_desktop
for graphic in 2 1 0; do
  store_mode "$graphic"
  xdotool mousemove --screen 0 640 360
  qv_launch /s
  wait_covered "two X screens, mode $graphic"
  all_black "$work/screen1.png" 800x600+0+0 || fail "mode $graphic: the second screen is not black"
  if [[ $graphic == 2 ]]; then
    # Input on the other screen is the saver's too.
    xdotool mousemove --screen 1 400 300 click 1
    qv_await_exit 30 || fail "a click on the second screen did not end the saver"
  else
    stop_saver
  fi
  passed=$((passed + 1))
done

# Two monitors side by side on one screen: the scene is the left one's size.
start_server "2560x720x24"
xrandr --setmonitor LEFT 1280/338x720/190+0+0 screen >/dev/null || fail "xrandr --setmonitor"
xrandr --setmonitor RIGHT 1280/338x720/190+1280+0 none >/dev/null || fail "xrandr --setmonitor"
paint_desktop
for graphic in 2 1 0; do
  store_mode "$graphic"
  qv_launch /s
  wait_covered "two monitors, mode $graphic"
  all_black "$work/screen0.png" 1280x720+1280+0 ||
    fail "mode $graphic: the scene is not the primary monitor's size (the right one is not black)"
  all_black "$work/screen0.png" 1280x720+0+0 && fail "mode $graphic: the left monitor shows nothing"
  stop_saver
  passed=$((passed + 1))
done

# RandR doubles both screens while the saver runs (Xvfb cannot grow past its starting size, so
# they start small within it), and a second monitor appears on the saver's.
start_server "2560x720x24 1600x600x24"
# xrandr complains about the output, but takes the size.
xrandr --screen 0 --fb 1280x720 >/dev/null 2>&1
xrandr --screen 1 --fb 800x600 >/dev/null 2>&1
[[ $(xdpyinfo | sed -n 's/.*dimensions: *\([0-9x]*\) pixels.*/\1/p' | tr '\n' ' ') == "1280x720 800x600 " ]] ||
  fail "the screens did not shrink for the start"
paint_desktop
store_mode 2
qv_launch /s
wait_covered "before the screens grow"
xrandr --screen 0 --fb 2560x720 || fail "xrandr --fb 2560x720"
xrandr --screen 1 --fb 1600x600 || fail "xrandr --fb 1600x600"
xrandr --setmonitor RIGHT 1280/338x720/190+1280+0 none >/dev/null || fail "xrandr --setmonitor"
wait_covered "after the screens grew"
[[ $(identify -format %w "$work/screen0.png") == 2560 && $(identify -format %w "$work/screen1.png") == 1600 ]] ||
  fail "the screens did not grow"
stop_saver
passed=$((passed + 1))

echo "$passed passed, 0 failed"
