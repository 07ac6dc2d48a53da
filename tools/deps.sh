#!/usr/bin/env bash
# Installs the Debian packages that a make target needs, when any is missing.
# As root it runs apt-get; otherwise it prints the exact command and fails.
# Usage: tools/deps.sh linux|windows|test|bench|package|fuzz
set -euo pipefail

# gdk-pixbuf's loaders for WebP, HEIF/HEIC and AVIF (the .deb recommends the same three).
loaders=(webp-pixbuf-loader heif-gdk-pixbuf libavif-gdk-pixbuf)
linux=(cmake ninja-build g++ pkg-config libx11-dev libxext-dev libxrandr-dev libxss-dev libgtk-3-dev imagemagick
       libxtst-dev libgtest-dev xvfb xauth x11-apps x11-xserver-utils xdotool "${loaders[@]}")
windows=(cmake ninja-build g++-mingw-w64-x86-64-posix mingw-w64-tools googletest nsis)
wine=(wine64 xvfb xauth xdotool)
# The packages' own tests: XScreenSaver running the hack of the .deb (made as make package does).
ship=(xscreensaver dpkg-dev file strace lintian desktop-file-utils)
# make package: dpkg-shlibdeps (dpkg-dev) and file give the .deb its Depends line.
package=(dpkg-dev file)
# make test: a repeated build of unchanged sources comes from the compiler cache.
cache=(ccache)
fuzz=(cmake ninja-build clang libclang-rt-14-dev pkg-config libx11-dev libxext-dev libxrandr-dev libxss-dev libgtk-3-dev)
bench=(cmake ninja-build g++ pkg-config libx11-dev libxext-dev libxrandr-dev libxss-dev libgtk-3-dev libbenchmark-dev)

case "${1:-test}" in
  linux) wanted=("${linux[@]}") ;;
  windows) wanted=("${windows[@]}") ;;
  test) wanted=("${linux[@]}" "${windows[@]}" "${wine[@]}" "${fuzz[@]}" "${ship[@]}" "${cache[@]}") ;;
  package) wanted=("${linux[@]}" "${windows[@]}" "${package[@]}") ;;
  fuzz) wanted=("${fuzz[@]}") ;;
  bench) wanted=("${bench[@]}") ;;
  *) echo "usage: $0 linux|windows|test|bench|fuzz|package" >&2; exit 2 ;;
esac

missing=()
for package in "${wanted[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$package")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

# Duplicates (xvfb in two lists) are harmless to apt-get but noisy to read.
mapfile -t missing < <(printf '%s\n' "${missing[@]}" | sort -u)
command_line="apt-get install -y --no-install-recommends ${missing[*]}"
if [[ $(id -u) -ne 0 ]]; then
  echo "Missing Debian packages. Install them with:" >&2
  echo "  sudo $command_line" >&2
  exit 1
fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -q
$command_line
