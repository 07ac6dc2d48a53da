#!/usr/bin/env bash
# End to end, Linux: the saver program's command line as a terminal sees it, and the
# termination signals at the moments a user may send them. --help and -h print the usage on
# standard output and exit 0, --version prints the version; an unknown switch is told on
# standard error and in a message box, and exits 1. SIGTERM and SIGINT end the program while
# that box is up, while the settings dialog is up, and while its folder browser is up.
# Usage: command_line_e2e.sh PROGRAM VERSION   (run through tools/with-xvfb.sh)
set -uo pipefail
# shellcheck source=../support/e2e.sh
source "$(dirname "$0")/../support/e2e.sh" cmdline linux "$1"
version=${2:?the version}
export GSETTINGS_BACKEND=memory

waitForWindow() {  # name [tenths of a second, 300 by default]: prints the window id
  local w
  for _ in $(seq "${2:-300}"); do
    w=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n1)
    [[ -n "$w" ]] && { echo "$w"; return 0; }
    sleep 0.1
  done
  return 1
}

# The program must be gone within 30 s (a sanitized build on a busy machine), with that exit code.
expectExit() {  # code what
  for _ in $(seq 300); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$pid" 2>/dev/null && fail "$2: still running"
  wait "$pid"
  local code=$?
  pid=
  [[ $code -eq $1 ]] || fail "$2: exit code $code, not $1: $(cat "$work/out.log")"
  passed=$((passed + 1))
}

for switch in --help -h; do
  out=$("$program" "$switch" 2>"$work/err.log")
  code=$?
  [[ $code -eq 0 ]] || fail "$switch: exit code $code"
  [[ -s $work/err.log ]] && fail "$switch wrote on stderr: $(cat "$work/err.log")"
  grep -q '^Usage: qvScreenSaver' <<<"$out" || fail "$switch: no usage on stdout: $out"
  for word in /s /c -root -window-id --fps --version; do
    grep -q -- "$word" <<<"$out" || fail "$switch: the usage does not name $word"
  done
  passed=$((passed + 1))
done
out=$("$program" --version 2>/dev/null)
[[ $? -eq 0 && $out == "qvScreenSaver $version" ]] || fail "--version said: $out"
passed=$((passed + 1))

for sig in TERM INT; do
  # The box of an unknown switch: its reason on stderr at once, then a signal ends the box.
  qv_launch --bogus
  waitForWindow '^Screen saver$' >/dev/null || fail "no message box for --bogus: $(cat "$work/out.log")"
  grep -q 'Unknown switch "--bogus"' "$work/out.log" || fail "--bogus not told on stderr: $(cat "$work/out.log")"
  kill -s "$sig" "$pid"
  expectExit 1 "SIG$sig in the message box"

  # The settings dialog, then its folder browser ("..." has the focus when the dialog opens).
  qv_launch /c
  dialog=$(waitForWindow '^Lumivo Saver Setup$') || fail "no settings dialog"
  sleep 0.3
  kill -s "$sig" "$pid"
  expectExit 0 "SIG$sig in the settings dialog"

  qv_launch /c
  dialog=$(waitForWindow '^Lumivo Saver Setup$') || fail "no settings dialog"
  sleep 0.3
  eval "$(xdotool getwindowgeometry --shell "$dialog")"
  # A click before the dialog is laid out finds no button: it is tried again.
  browser=
  for _ in 1 2 3; do
    xdotool mousemove --window "$dialog" $(( (244 + 11) * WIDTH / 294 )) $(( (23 + 7) * HEIGHT / 124 )) click 1
    browser=$(waitForWindow '^Percorso base$' 100) && break
  done
  [[ -n "$browser" ]] || fail "the folder browser did not open"
  kill -s "$sig" "$pid"
  expectExit 0 "SIG$sig in the folder browser"
done
grep -q '"File"' "$reg" || fail "the dialog did not store its defaults"
echo "$passed passed, 0 failed"
