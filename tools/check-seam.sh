#!/usr/bin/env bash
# The saver's code reaches the platform only through winapi.h and keeps its text UTF-16 on both
# targets: outside platform/ no wchar_t, no L"..." literals and no libc wcs* functions.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
mapfile -t sources < <(git ls-files --cached --others --exclude-standard -- '*.h' '*.cpp' | grep -v '^platform/' || true)
[[ ${#sources[@]} -gt 0 ]] || { echo "no sources found"; exit 1; }
hits=$(grep -n -E '\bwchar_t\b|(^|[^A-Za-z0-9_])L"|(^|[^A-Za-z0-9_])L'"'"'|\bwcs[a-z]+\s*\(' "${sources[@]}" || true)
if [[ -n "$hits" ]]; then
  echo "Outside platform/, use WCHAR, TEXT(\"...\") and the Win32 string functions:"
  echo "$hits"
  exit 1
fi
echo "seam rules hold in ${#sources[@]} files"
