#!/usr/bin/env bash
# End to end: the saver program opens its configuration dialog (/c) on the X display, xdotool
# drives it, and the test reads what landed in the registry: our .reg file on Linux, the Wine
# prefix's registry for the Windows build. On both, one run by the keyboard alone with the same
# keys and the same expected values (every control set, Enter for "Ok").
# On Linux the "..." folder browser is driven too: choosing a folder, and, with a stored base
# folder that no longer exists, accepting the browser's first selection (the current folder)
# or cancelling it (the field stays as it was); and Esc, which stores nothing.
# Usage: configure_e2e.sh linux PROGRAM     (run through tools/with-xvfb.sh)
#        configure_e2e.sh wine PROGRAM.scr  (on the display and prefix of tools/wine-session.sh)
# With SCREENSHOT=file.png it also saves a picture of the open dialog.
set -uo pipefail
# shellcheck source=../support/e2e.sh
source "$(dirname "$0")/../support/e2e.sh" dialog "$@"
export GSETTINGS_BACKEND=memory  # the file chooser keeps its own settings; no dconf here

waitForWindow() {  # name: prints the window id
  local w
  for _ in $(seq 300); do
    w=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n1)
    [[ -n "$w" ]] && { echo "$w"; return 0; }
    sleep 0.1
  done
  return 1
}

# openDialog [browses]: with "browses", for a run that opens the folder browser, the sanitizer
# build's leak check is off. GTK's browser leaves strings of its own path completion unfreed, and
# with the sanitizer's fast unwinding their reports end in GLib's allocator, where a leak of ours
# would end too: no suppression could name GTK's without hiding ours. The other runs check leaks,
# and every run checks memory errors.
openDialog() {
  if [[ "${1:-}" == browses ]]; then
    ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" qv_launch /c
  else
    qv_launch /c
  fi
  window=$(waitForWindow '^Lumivo Saver Setup$') || fail "no dialog window appeared: $(cat "$work/out.log")"
  # The first paint, however long it takes (Wine's caret blinks, so there a moment suffices).
  if [[ $mode == linux ]]; then awaitStill "$window" || fail "the dialog never settled"; else sleep 0.5; fi
  eval "$(xdotool getwindowgeometry --shell "$window")"
}

waitForExit() {
  qv_await_exit 30 || fail "the dialog did not close on Ok"
  [[ $status -eq 0 ]] || fail "the dialog's program ended with status $status: $(cat "$work/out.log")"
}

# The GTK window's content is the template's 294 x 124 dialog units: clicks land at the centres of
# the controls' rectangles, scaled by the window's real size.
at() { xdotool mousemove --window "$window" $(( ($1) * WIDTH / 294 )) $(( ($2) * HEIGHT / 124 )) click 1; }

# Waits until the window's picture stops changing. The browser loads its folder and applies the
# selection the saver asked for when it opened later, on a busy machine seconds later: a path
# typed before that is overwritten by the name of the selected folder.
awaitStill() {
  local previous= now
  for _ in $(seq 60); do
    now=$(xwd -id "$1" -silent 2>/dev/null | md5sum)
    [[ -n "$previous" && "$now" == "$previous" ]] && return 0
    previous=$now
    sleep 0.5
  done
  return 1
}

# "..." then, in the browser: a typed folder, the first selection as it is, or Esc.
browse() {
  at "244 + 23 / 2" "23 + 15 / 2"
  local browser
  browser=$(waitForWindow '^Percorso base$') || fail "the folder browser did not open"
  awaitStill "$browser" || fail "the folder browser never settled"
  xdotool windowfocus --sync "$browser"
  case $1 in
    cancel) xdotool key Escape ;;
    accept) xdotool key alt+o ;;  # the "OK" button: Return would open the selected folder
    *)
      xdotool key ctrl+l
      xdotool type --delay 20 "$1"
      awaitStill "$browser" || fail "the folder browser did not settle on the typed path"
      xdotool key Return
      ;;
  esac
  for _ in $(seq 300); do
    xdotool search --onlyvisible --name '^Percorso base$' >/dev/null 2>&1 || return 0
    sleep 0.1
  done
  fail "the folder browser did not close"
}

win32() { sed 's|/|\\\\|g' <<<"$1"; }  # the Win32 form, escaped as .reg files write it

storedPath() {
  mkdir -p "$(dirname "$reg")"
  printf 'Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\%s]\n"Path"="%s"\n' \
    "$key" "$1" >"$reg"
}

expectPath() {
  grep -qxF "\"Path\"=\"$1\"" "$reg" || fail "$2: Path is not $1: $(cat "$reg")"
  passed=$((passed + 1))
}

if [[ $mode == linux ]]; then
  [[ -n "${SCREENSHOT:-}" ]] && { openDialog; import -window "$window" "$SCREENSHOT"; qv_end; rm -rf "$XDG_CONFIG_HOME"; }

  # No blinking caret, so that a settled window looks the same from one picture to the next.
  mkdir -p "$XDG_CONFIG_HOME/gtk-3.0"
  printf '[Settings]\ngtk-cursor-blink = false\n' >"$XDG_CONFIG_HOME/gtk-3.0/settings.ini"
  mkdir -p "$work/pictures/chosen"
  openDialog browses
  at "12 + 134 / 2" "68 + 14 / 2"     # the definitions file field (106)
  xdotool key --window "$window" ctrl+a BackSpace
  xdotool type --window "$window" --delay 20 'mine.txt'
  at "256 + 28 / 2" "55 + 10 / 2"     # "GDI" (108)
  browse "$work/pictures/chosen"
  at "186 + 47 / 2" "92 + 18 / 2"     # "Ok"
  waitForExit
  [[ -f $reg ]] || fail "no registry file"
  grep -qx '"File"="mine.txt"' "$reg" || fail "File is not mine.txt: $(cat "$reg")"
  grep -qx '"GraphicMode"=dword:00000002' "$reg" || fail "GraphicMode is not 2: $(cat "$reg")"
  grep -qx '"Opacity"=dword:00000000' "$reg" || fail "Opacity is not 0: $(cat "$reg")"
  grep -qx '"Z_OrderMode"=dword:00000000' "$reg" || fail "Z_OrderMode is not 0: $(cat "$reg")"
  expectPath "$(win32 "$work/pictures/chosen")" "a chosen folder"

  # A base folder that is gone: the browser selects the current folder instead.
  gone='\\gone\\folder'
  storedPath "$gone"
  openDialog browses
  browse accept
  at "186 + 47 / 2" "92 + 18 / 2"
  waitForExit
  expectPath "$(win32 "$work")" "the first selection for a folder that is gone"

  storedPath "$gone"
  openDialog browses
  browse cancel
  at "186 + 47 / 2" "92 + 18 / 2"
  waitForExit
  expectPath "$gone" "a cancelled browser"

  # Esc closes without storing: the file name typed before it is not kept.
  storedPath "$gone"
  openDialog
  at "12 + 134 / 2" "68 + 14 / 2"
  xdotool key --window "$window" ctrl+a BackSpace
  xdotool type --window "$window" --delay 20 'lost.txt'
  xdotool key --window "$window" Escape 2>/dev/null  # the key-up may find the window gone
  waitForExit
  grep -qx '"File"="qvScreenSaver.txt"' "$reg" || fail "Esc stored the file name: $(cat "$reg")"
  grep -q 'GraphicMode' "$reg" && fail "Esc stored the mode: $(cat "$reg")"
  passed=$((passed + 1))
fi

# The keyboard alone, the same keys on both platforms: the dialog manager's rules. The focus
# starts on "..." (the first tab stop); Space opens the browser and Esc cancels it; Tab goes on
# in template order and selects an edit's text, so typing replaces it; the arrows move through
# the group and choose radio buttons; Shift+Tab goes back; Enter on the check box is "Ok".
keys() { xdotool key --delay 150 "$@"; }
if [[ $mode == linux ]]; then rm -rf "$XDG_CONFIG_HOME"; else "$wine" reg delete "HKCU\\$key" /f >/dev/null 2>&1; fi
openDialog
[[ $mode == wine && -n "${SCREENSHOT:-}" ]] && import -window "$window" "$SCREENSHOT"
xdotool windowfocus --sync "$window" 2>/dev/null
sleep 0.3
keys space                                   # "..." opens the folder browser
# Windows captions its browser itself; ours shows the title the saver gives.
browserName='^(Percorso base|Browse [Ff]or Folder)$'
browser=$(waitForWindow "$browserName") || fail "Space on \"...\" did not open the folder browser"
sleep 0.5
xdotool windowfocus --sync "$browser" 2>/dev/null
keys Escape                                  # cancelled: the folder stays
for _ in $(seq 50); do
  xdotool search --onlyvisible --name "$browserName" >/dev/null 2>&1 || break
  sleep 0.1
done
xdotool windowfocus --sync "$window" 2>/dev/null
sleep 0.3
keys Tab Tab Tab                             # "Ok", the folder, the file name (106)
xdotool type --delay 40 'mine.txt'
keys Tab Down Down                           # "Annulla", then "DirectX", "GDI"
keys Tab Tab                                 # the check box, the opacity (111)
xdotool type --delay 40 '200'
keys shift+Tab space                         # back to the check box, ticked
keys Return                                  # "Ok", not a second tick
waitForExit
[[ $(qv_stored_dword GraphicMode) == 2 ]] || fail "keyboard: GraphicMode is not 2 but $(qv_stored_dword GraphicMode)"
[[ $(qv_stored_dword Z_OrderMode) == 1 ]] || fail "keyboard: Z_OrderMode is not 1 but $(qv_stored_dword Z_OrderMode)"
[[ $(qv_stored_dword Opacity) == 200 ]] || fail "keyboard: Opacity is not 200 but $(qv_stored_dword Opacity)"
if [[ $mode == linux ]]; then
  grep -qx '"File"="mine.txt"' "$reg" || fail "keyboard: File is not mine.txt: $(cat "$reg")"
  grep -q '^"Path"="' "$reg" || fail "keyboard: Path was not stored: $(cat "$reg")"
else
  out=$("$wine" reg query "HKCU\\$key" 2>/dev/null | tr -d '\r')
  grep -Eq '^ +File +REG_SZ +mine\.txt$' <<<"$out" || fail "keyboard: File is not mine.txt: $out"
  grep -Eq '^ +Path +REG_SZ ' <<<"$out" || fail "keyboard: Path was not stored: $out"
fi
passed=$((passed + 1))
echo "$passed passed, 0 failed"
