#!/usr/bin/env bash
# The Windows installer under Wine: a silent install (/S) puts the .scr and its definitions file
# in System32, the samples and the uninstaller in System32\qvScreenSaver and an entry in
# Add/Remove programs; the installed .scr opens as a saver; a silent uninstall takes it all away.
# Runs in the prefix of tools/wine-session.sh (or its own session when sourced from nowhere).
# Usage: installer-wine.sh SETUP.EXE
set -uo pipefail
setup=${1:?usage: $0 SETUP.EXE}
[[ -f "$setup" ]] || { echo "FAIL: no installer at $setup"; exit 1; }
if [[ -z "${WINEPREFIX:-}" || -z "${QV_WINE:-}" ]]; then
  # shellcheck source=../../tools/wine-session.sh
  source "$(dirname "$0")/../../tools/wine-session.sh"
fi
failures=0
check() {  # check DESCRIPTION COMMAND...
  local what=$1; shift
  if "$@"; then echo "ok: $what"; else echo "FAIL: $what"; failures=$((failures + 1)); fi
}
system32="$WINEPREFIX/drive_c/windows/system32"
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\qvScreenSaver'
samples=(ball.bmp star.bmp heart.png moon.jpg flower.gif gem.ico fish.wmf)
registered() { "$QV_WINE" reg query "$key" /v "$1" 2>/dev/null | tr -d '\r' | grep -q "$2"; }
gone() {  # waits: the uninstaller runs on as a copy of itself after the first one exits
  local _
  for _ in $(seq 100); do
    [[ ! -e "$system32/qvScreenSaver.scr" && ! -e "$system32/qvScreenSaver" ]] && return 0
    sleep 0.2
  done
  return 1
}

"$QV_WINE" "$setup" /S
check "the installer exits with 0" test $? -eq 0
check "qvScreenSaver.scr in System32" test -f "$system32/qvScreenSaver.scr"
check "the definitions file beside it names the samples' folder" \
  grep -q '^41,qvScreenSaver\\\\ball.bmp' "$system32/qvScreenSaver.txt"
for sample in "${samples[@]}"; do
  check "sample $sample in System32\\qvScreenSaver" test -f "$system32/qvScreenSaver/$sample"
done
check "the uninstaller" test -f "$system32/qvScreenSaver/uninstall.exe"
check "Add/Remove programs lists it" registered DisplayName 'Lumivo Saver'
check "its uninstall command" registered UninstallString 'qvScreenSaver\\uninstall.exe'

# The installed saver as Windows starts it from the list: full screen, showing the samples
# through the definitions file of System32.
sprites_shown() {
  local _ shot
  shot=$(mktemp --suffix=.png)
  for _ in $(seq 80); do
    sleep 0.25
    xwd -root -silent | convert xwd:- "$shot"
    if [[ $("$(dirname "$0")/sprite-pixels.sh" "$shot") -gt 5000 ]]; then
      rm -f "$shot"
      return 0
    fi
  done
  rm -f "$shot"
  return 1
}
# A first start stores its base folder in the prefix that later tests share: take it back out.
settings='HKCU\Software\Zelkor_Programs\qvScreenSaver'
had_settings=0
"$QV_WINE" reg query "$settings" >/dev/null 2>&1 && had_settings=1
"$QV_WINE" 'C:\windows\system32\qvScreenSaver.scr' /s &
saver=$!
check "the installed saver shows the samples" sprites_shown
kill "$saver" 2>/dev/null
wait "$saver" 2>/dev/null
"$QV_WINE" taskkill /f /im qvScreenSaver.scr >/dev/null 2>&1
[[ $had_settings -eq 1 ]] || "$QV_WINE" reg delete "$settings" /f >/dev/null 2>&1

"$QV_WINE" 'C:\windows\system32\qvScreenSaver\uninstall.exe' /S
check "the uninstaller exits with 0" test $? -eq 0
check "the .scr, the samples and the uninstaller are gone" gone
check "the definitions file is gone" test ! -e "$system32/qvScreenSaver.txt"
check "Add/Remove programs no longer lists it" \
  bash -c "! '$QV_WINE' reg query '$key' >/dev/null 2>&1"

if [[ $failures -ne 0 ]]; then
  echo "FAIL: $failures checks of the installer failed"
  exit 1
fi
echo "PASS: installed, found, started and uninstalled under Wine"
