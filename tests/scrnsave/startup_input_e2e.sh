#!/usr/bin/env bash
# End to end: input while the saver loads its pictures (twenty large PNGs, made here) is not
# lost. A key, a click or a mouse move made during the start-up ends the full-screen saver by
# itself once the start-up is over; so does a key while another program holds the keyboard
# (Linux: it reaches the saver only as the display's idle time). Without input the saver is
# still running after its start-up. The input is proved to come during the start-up: the
# saver has not yet read all its pictures when it is made.
# Usage: startup_input_e2e.sh linux PROGRAM KEYBOARD_HOLDER  (run through tools/with-xvfb.sh)
#        startup_input_e2e.sh wine PROGRAM.scr              (on the display and prefix of
#                                                            tools/wine-session.sh)
set -uo pipefail
# shellcheck source=../support/e2e.sh
source "$(dirname "$0")/../support/e2e.sh" startup "$1" "$2"
holder=${3:-}
holder_pid=
qv_cleanup_extra() { [[ -n "$holder_pid" ]] && kill "$holder_pid" 2>/dev/null; }

# Limits of the polls, not expectations: a busy two-core machine, Wine starting.
limit=60

# The pictures: 1600x1200, a quarter megabyte each, so that 20 of them take a second or more
# to load and far more bytes to read than anything else the start-up reads.
pictures=$work/pictures
mkdir -p "$pictures"
convert -size 1600x1200 gradient:navy-orange \( -size 320x240 xc: +noise Random \) \
  -gravity center -composite -depth 8 "$pictures/photo01.png" || fail "ImageMagick made no picture"
for n in $(seq -w 2 20); do cp "$pictures/photo01.png" "$pictures/photo$n.png"; done
for n in $(seq 41 60); do printf '%d,photo%02d.png\r\n' "$n" $((n - 40)); done >"$pictures/qvScreenSaver.txt"
picture_bytes=$(($(stat -c %s "$pictures/photo01.png") * 20))

# GDI frames, the pictures above.
if [[ $mode == linux ]]; then
  mkdir -p "$(dirname "$reg")"
  printf 'Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\%s]\n"GraphicMode"=dword:00000002\n"Path"="%s"\n' \
    "$key" "$pictures" >"$reg"
else
  qv_wine_reg delete "HKCU\\$key" /f
  qv_wine_reg add "HKCU\\$key" /v GraphicMode /t REG_DWORD /d 2 /f || fail "no settings"
  qv_wine_reg add "HKCU\\$key" /v Path /t REG_SZ /d "Z:${pictures//\//\\}" /f || fail "no settings"
fi

# Bytes the program has read so far.
read_bytes() { sed -n 's/^rchar: //p' "/proc/$pid/io" 2>/dev/null; }

# Starts the saver full screen and waits for its window, which is up before the start-up runs.
launch() {
  qv_launch /s
  for _ in $(seq $((limit * 20))); do
    kill -0 "$pid" 2>/dev/null || fail "$1: the saver ended at once: $(cat "$work/out.log")"
    xdotool search --onlyvisible --name '^Screen saver$' >/dev/null 2>&1 && return 0
    sleep 0.05
  done
  fail "$1: no saver window"
}

# Whether the screen shows a frame of the saver: its background is never black.
shows_a_frame() {
  [[ $(xwd -root -silent | convert xwd:- -format '%[fx:maxima]' info: 2>/dev/null) != 0 ]]
}

# One case: the input, made with xdotool once the window is up, ends the saver by itself.
ends_on() {
  local what=$1
  shift
  launch "$what"
  local before after
  before=$(read_bytes)
  xdotool "$@" || fail "$what: xdotool $*"
  after=$(read_bytes)
  [[ -n "$before" ]] || fail "$what: cannot read the saver's I/O counts"
  [[ -n "$after" ]] || fail "$what: the saver ended at the input: its start-up was already over"
  ((after - before < picture_bytes)) ||
    fail "$what: the saver had read all its pictures before the input; make them larger"
  qv_await_exit "$limit" || fail "$what: the saver was still running $limit s after the input"
  [[ $status == 0 ]] || fail "$what: exit status $status"
  passed=$((passed + 1))
}

ends_on "a key" key space
ends_on "a click" click 1
ends_on "a mouse move" mousemove_relative 40 30

if [[ $mode == linux ]]; then
  coproc HOLDER { exec "$holder"; }
  holder_pid=$HOLDER_PID
  read -r -t "$limit" word <&"${HOLDER[0]}" && [[ $word == held ]] || fail "the keyboard holder did not start"
  ends_on "a key while another program holds the keyboard" key space
  kill "$holder_pid" 2>/dev/null
  wait "$holder_pid" 2>/dev/null
  holder_pid=
else
  echo "skipped under Wine: a key for another program (Wine counts only its own windows' input)"
fi

# Without input: once its first frame is up the start-up is over, and the saver goes on.
launch "no input"
for _ in $(seq $((limit * 4))); do
  shows_a_frame && break
  kill -0 "$pid" 2>/dev/null || fail "no input: the saver ended by itself: $(cat "$work/out.log")"
  sleep 0.25
done
shows_a_frame || fail "no input: no frame within $limit s"
sleep 2
kill -0 "$pid" 2>/dev/null || fail "no input: the saver ended by itself after its start-up"
passed=$((passed + 1))
qv_end
echo "$passed passed, 0 failed"
