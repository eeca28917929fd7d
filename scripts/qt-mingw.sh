#!/usr/bin/env bash
# Builds the static Qt 6 for 64-bit Windows (MinGW-w64) that scripts/windows.sh
# links the desktop program with, from Debian's own qt6-base source package,
# and packs it as ARCHIVE, which unpacks to qt-mingw/. windows.sh runs it when
# no archive is at hand; it takes about 30 minutes on two cores.
#   scripts/qt-mingw.sh ARCHIVE        e.g. build-win/deps/qt-6.4.2-mingw-w64-static.tar.xz
set -euo pipefail
source "$(dirname "$0")/setup.sh"
source "$DISKORRA_ROOT/scripts/apt_source.sh"
install_missing_packages windows

archive="$(realpath -m "${1:?usage: qt-mingw.sh ARCHIVE}")"
work="$archive.work"
rm -rf "$work" && mkdir -p "$work/package" "$work/src"

# The source package of the Qt that Debian's host tools (moc, rcc) come from.
source_package_reachable qt6-base || { echo "qt-mingw.sh: apt-get finds no source package of qt6-base" >&2; exit 1; }
(cd "$work/package" && apt-get source --download-only -qq qt6-base)
orig="$(find "$work/package" -maxdepth 1 -name 'qt6-base_*.orig.tar.xz' | head -n 1)"
[ -n "$orig" ] || { echo "qt-mingw.sh: the qt6-base source package holds no .orig.tar.xz" >&2; exit 1; }
tar -xJf "$orig" -C "$work/src" --strip-components=1

# Qt 6.4 refers to OpenGL and Direct2D in the Windows platform plugin even when
# they are left out; each line is checked before and after it is changed, so a
# source of another version stops the build here instead of half-way through.
patch_line() { # FILE LINE FROM TO
  local file="$work/src/$1"
  if [ "$(sed -n "$2p" "$file")" != "$3" ]; then
    echo "qt-mingw.sh: line $2 of $1 is not '$3': not the Qt 6.4.2 these steps are for" >&2
    exit 1
  fi
  sed -i "$2s/.*/$(printf '%s' "$4" | sed 's/[&/\\]/\\&/g')/" "$file"
  [ "$(sed -n "$2p" "$file")" = "$4" ]
}
patch_line src/plugins/platforms/windows/qwindowswindow.cpp 2296 \
  '#if QT_CONFIG(dynamicgl)' '#if QT_CONFIG(dynamicgl) && QT_CONFIG(opengl)'          # isSoftwareGl()
patch_line src/plugins/platforms/windows/qwindowsintegration.cpp 506 \
  '#if QT_CONFIG(directwrite3)' '#if QT_CONFIG(directwrite3) && QT_CONFIG(direct2d)'  # fontDatabase()

cat >"$work/mingw.cmake" <<'TOOLCHAIN'
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
TOOLCHAIN

# Accessibility and tablet events are off because Debian's source package
# leaves out Qt's copies of the IAccessible2 and Wintab headers.
cmake -G Ninja -S "$work/src" -B "$work/build" -DCMAKE_TOOLCHAIN_FILE="$work/mingw.cmake" \
  -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
  -DCMAKE_INSTALL_PREFIX="$work/qt-mingw" -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=OFF \
  -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF \
  -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_dbus=OFF -DFEATURE_opengl=OFF \
  -DFEATURE_printsupport=OFF -DFEATURE_xml=OFF -DFEATURE_accessibility=OFF -DFEATURE_tabletevent=OFF \
  -DFEATURE_system_zlib=OFF -DFEATURE_openssl=OFF -DFEATURE_vulkan=OFF -DFEATURE_direct2d=OFF
cmake --build "$work/build" -j "$(nproc)"
cmake --install "$work/build" >/dev/null

tar -cJf "$archive.part" -C "$work" qt-mingw
mv "$archive.part" "$archive"
rm -rf "$work"
echo "Wrote $archive"
