#!/usr/bin/env bash
# Packs the Windows build's two programs with the README and the licence into
# BUILD-DIR/diskorra-<version>-windows-x64.zip, one download for a Windows
# user. Called by windows.sh once its tests have passed.
#   scripts/windows_zip.sh BUILD-DIR
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
dir="$(cd "${1:?usage: windows_zip.sh BUILD-DIR}" && pwd)"
version="$(sed -n 's/^project(diskorra VERSION \([0-9][0-9.]*\).*/\1/p' "$root/CMakeLists.txt")"
[ -n "$version" ] || { echo "windows_zip.sh: no version in CMakeLists.txt's project()" >&2; exit 1; }
zip="$dir/diskorra-$version-windows-x64.zip"

stage="$(mktemp -d)"
trap 'rm -rf "$stage"' EXIT
cp "$dir/src/ui/diskorra.exe" "$dir/src/cli/diskorra-cli.exe" "$root/README.md" "$root/LICENSE" "$stage/"
# The programs go without their debugging information, which is most of their size.
x86_64-w64-mingw32-strip --strip-debug "$stage/diskorra.exe" "$stage/diskorra-cli.exe"
rm -f "$zip.part"
(cd "$stage" && cmake -E tar cf "$zip.part" --format=zip diskorra.exe diskorra-cli.exe README.md LICENSE)
mv "$zip.part" "$zip"
echo "Wrote $zip"
