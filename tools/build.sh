#!/usr/bin/env bash
# Configures (once) and builds one of the three build trees.
# Usage: tools/build.sh linux|windows|asan [ninja targets...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
tree=${1:?usage: tools/build.sh linux|windows|asan [targets...]}
shift

case "$tree" in
  linux) options=(-DCMAKE_BUILD_TYPE=RelWithDebInfo) ;;
  asan) options=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DQV_SANITIZE=ON) ;;
  windows) options=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake") ;;
  *) echo "unknown build tree: $tree" >&2; exit 2 ;;
esac

dir="$root/build/$tree"
if [[ ! -f "$dir/build.ninja" ]]; then
  cmake -S "$root" -B "$dir" -G Ninja "${options[@]}"
fi
cmake --build "$dir" --parallel "$(nproc)" ${1:+--target "$@"}
