#!/usr/bin/env bash
# Packs the Windows build's two programs with the README and the licence, two
# ways: BUILD-DIR/diskorra-<version>-windows-x64.zip, to unpack anywhere, and
# BUILD-DIR/diskorra-<version>-windows-x64-setup.exe, the installer NSIS makes
# from the script CMake configured (BUILD-DIR/installer/diskorra.nsi). Called by
# windows.sh once its tests have passed; it can also be run alone on a finished
# build folder.
#   scripts/windows_packages.sh BUILD-DIR
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
dir="$(cd "${1:?usage: windows_packages.sh BUILD-DIR}" && pwd)"
version="$(sed -n 's/^project(diskorra VERSION \([0-9][0-9.]*\).*/\1/p' "$root/CMakeLists.txt")"
[ -n "$version" ] || { echo "windows_packages.sh: no version in CMakeLists.txt's project()" >&2; exit 1; }
zip="$dir/diskorra-$version-windows-x64.zip"
setup="$dir/diskorra-$version-windows-x64-setup.exe"
[ -f "$dir/installer/diskorra.nsi" ] || { echo "windows_packages.sh: $dir holds no installer/diskorra.nsi (configure it first)" >&2; exit 1; }

stage="$(mktemp -d)"
trap 'rm -rf "$stage"' EXIT
cp "$dir/src/ui/diskorra.exe" "$dir/src/cli/diskorra-cli.exe" "$root/README.md" "$root/LICENSE" "$stage/"
# The programs go without their debugging information, which is most of their size.
x86_64-w64-mingw32-strip --strip-debug "$stage/diskorra.exe" "$stage/diskorra-cli.exe"

rm -f "$zip.part"
(cd "$stage" && cmake -E tar cf "$zip.part" --format=zip diskorra.exe diskorra-cli.exe README.md LICENSE)
mv "$zip.part" "$zip"
echo "Wrote $zip"

# makensis names the output itself; it is moved into place once complete.
rm -f "$setup.part"
makensis -V2 -NOCD "-DSTAGE=$stage" "-DOUTFILE=$setup.part" "$dir/installer/diskorra.nsi"
mv "$setup.part" "$setup"
echo "Wrote $setup"
