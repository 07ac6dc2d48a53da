#!/usr/bin/env bash
# make package: the .deb of the Linux tree (CPack), the NSIS installer and the ZIP of the Windows
# tree, all three copied into build/packages/.
# Usage: tools/package.sh [linux tree] [windows tree] [output folder]
#   (default: build/linux build/windows build/packages)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
linux=${1:-$root/build/linux}
windows=${2:-$root/build/windows}
out=${3:-$root/build/packages}
mkdir -p "$out"

(cd "$linux" && cpack -G DEB >/dev/null)
cmake --build "$windows" --target qv_installer
(cd "$windows" && cpack -G ZIP >/dev/null)

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$linux/CMakeCache.txt")
deb="$linux/packages/qvscreensaver_${version}_amd64.deb"
setup="$windows/packages/qvScreenSaver-${version}-setup.exe"
zip="$windows/packages/qvScreenSaver-${version}-win64.zip"
for file in "$deb" "$setup" "$zip"; do
  [[ -f "$file" ]] || { echo "missing: $file" >&2; exit 1; }
  cp "$file" "$out/"
done
echo "Packages in $out:"
ls -l "$out/$(basename "$deb")" "$out/$(basename "$setup")" "$out/$(basename "$zip")"
