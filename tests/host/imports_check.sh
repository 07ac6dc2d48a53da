#!/usr/bin/env bash
# The .scr imports only libraries that every Windows has: no graphics library beyond GDI and
# USER, so Direct3D 9, DirectDraw, D3DX and the imaging codecs are bound at run time and a
# missing one is a failure the saver handles, not a program that cannot start.
# Usage: imports_check.sh PROGRAM.scr
set -uo pipefail
allowed='^(ADVAPI32|GDI32|KERNEL32|MSIMG32|msvcrt|ole32|OLEAUT32|SHELL32|USER32)\.dll$'
names=$(x86_64-w64-mingw32-objdump -p "${1:?the program}" | sed -n 's/^[[:space:]]*DLL Name: //p') ||
  { echo "FAILED: objdump cannot read $1"; exit 1; }
[[ -n "$names" ]] || { echo "FAILED: no import table in $1"; exit 1; }
unexpected=$(grep -viE "$allowed" <<<"$names")
if [[ -n "$unexpected" ]]; then
  echo "FAILED: $1 imports $(tr '\n' ' ' <<<"$unexpected")"
  exit 1
fi
echo "imports: $(tr '\n' ' ' <<<"$names")"
