#!/usr/bin/env bash
# The .deb of the Linux tree, made as make package makes it, checked by Debian's own tools:
# lintian reports no error and no warning (those we accept are overridden in the package, each
# with its reason), desktop-file-validate passes on the menu entry, the copyright file is the
# project's LICENSE in the machine-readable format, and the changelog's first entry is the
# package's version.
# Usage: package-lint.sh BUILD_TREE VERSION
set -euo pipefail
tree=${1:?usage: $0 BUILD_TREE VERSION}
version=${2:?usage: $0 BUILD_TREE VERSION}
root=$(cd "$(dirname "$0")/../.." && pwd)
for tool in lintian desktop-file-validate cpack dpkg-deb; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing (tools/deps.sh test)"; exit 1; }
done
work=$(mktemp -d -t qvlint.XXXXXX)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

(cd "$tree" && cpack -G DEB -B "$work/deb") >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; fail "cpack -G DEB"; }
package=$(ls "$work"/deb/*.deb)
echo "built $(basename "$package")"

# Every tag of level warning or above fails; info and pedantic tags are only shown.
lintian --fail-on error,warning "$package" >"$work/lintian.log" 2>&1 ||
  { cat "$work/lintian.log"; fail "lintian"; }
grep -E '^[EW]: ' "$work/lintian.log" && fail "lintian reported the lines above"
echo "lintian: no error, no warning"

dpkg-deb -x "$package" "$work/root"
desktop-file-validate "$work/root/usr/share/applications/qvScreenSaver.desktop" || fail "desktop-file-validate"
echo "desktop-file-validate: passed"

doc="$work/root/usr/share/doc/qvscreensaver"
head -n1 "$doc/copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
  fail "the copyright file is not in the machine-readable format"
grep -qx 'License: Expat' "$doc/copyright" || fail "the copyright file names no Expat (MIT) licence"
# The licence text in the copyright file, unindented, is the LICENSE file's after its title
# and copyright line.
sed -n '/^License: Expat$/,$p' "$doc/copyright" | tail -n +2 | sed 's/^ //; s/^\.$//' >"$work/from-copyright"
sed '1,/^Copyright (c)/d' "$root/LICENSE" | sed '/./,$!d' >"$work/from-license"
diff -u "$work/from-license" "$work/from-copyright" || fail "the copyright file's licence is not LICENSE's"
grep -q "^Copyright: $(sed -n 's/^Copyright (c) //p' "$root/LICENSE")$" "$doc/copyright" ||
  fail "the copyright holder is not LICENSE's"
zcat "$doc/changelog.gz" | head -n1 | grep -q "^qvscreensaver ($version) " || fail "the changelog does not start with $version"
echo "PASS: the .deb is clean for lintian and desktop-file-validate"
