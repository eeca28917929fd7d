#!/usr/bin/env bash
# Cross-builds the core, diskorra-cli, the desktop program and the tests for
# 64-bit Windows into build-win/ with MinGW-w64 and runs the tests under Wine.
# Everything comes from Debian: the toolchain and Wine as packages, GoogleTest
# from the sources the googletest package installs, other libraries from
# Debian's source packages; Qt is a static Qt for MinGW-w64 made from Debian's
# qt6-base (DISKORRA_QT_MINGW names its archive; without one, qt-mingw.sh makes it).
#   scripts/windows.sh        leaves build-win/src/cli/diskorra-cli.exe and build-win/src/ui/diskorra.exe
set -euo pipefail
source "$(dirname "$0")/setup.sh"
install_missing_packages windows
start="$(date +%s)"

dir="$DISKORRA_ROOT/build-win"
deps="$dir/deps"
prefix="$deps/prefix"
toolchain="$DISKORRA_ROOT/cmake/mingw-w64-x86_64.cmake"
jobs="$(nproc)"
mkdir -p "$deps"

# GoogleTest for Windows, built once per build-win/.
if [ ! -f "$prefix/lib/cmake/GTest/GTestConfig.cmake" ]; then
  cmake -S /usr/src/googletest -B "$deps/googletest" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_GMOCK=OFF -Dgtest_disable_pthreads=OFF >/dev/null
  cmake --build "$deps/googletest" -j "$jobs"
  cmake --install "$deps/googletest" >/dev/null
fi

# LZ4 has no Windows package: it is built from Debian's source package, fetched
# with apt-get source from the mirror the machine already uses.
source "$DISKORRA_ROOT/scripts/apt_source.sh"
if [ ! -f "$prefix/lib/pkgconfig/liblz4.pc" ]; then
  source_package_reachable lz4 || { echo "windows.sh: apt-get finds no source package of lz4" >&2; exit 1; }
  rm -rf "$deps/lz4-source" && mkdir -p "$deps/lz4-source"
  (cd "$deps/lz4-source" && apt-get source -qq lz4 2>/dev/null)
  lz4_dir="$(find "$deps/lz4-source" -mindepth 1 -maxdepth 1 -type d -name 'lz4-*' | head -n 1)"
  cmake -S "$lz4_dir/build/cmake" -B "$deps/lz4" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF -DBUILD_STATIC_LIBS=ON \
    -DLZ4_BUILD_CLI=OFF -DLZ4_BUILD_LEGACY_LZ4C=OFF >/dev/null
  cmake --build "$deps/lz4" -j "$jobs"
  cmake --install "$deps/lz4" >/dev/null
fi
# pkg-config looks only at the libraries built for Windows.
export PKG_CONFIG_LIBDIR="$prefix/lib/pkgconfig"
export PKG_CONFIG_PATH=""

# CLI11 is header-only; its Debian config would add /usr/include, and with it the
# host's C library headers, to the cross build. Only its own folder is offered.
if [ ! -f "$prefix/lib/cmake/CLI11/CLI11Config.cmake" ]; then
  mkdir -p "$prefix/include" "$prefix/lib/cmake/CLI11"
  ln -sfn /usr/include/CLI "$prefix/include/CLI"
  cat >"$prefix/lib/cmake/CLI11/CLI11Config.cmake" <<'CONFIG'
add_library(CLI11::CLI11 INTERFACE IMPORTED)
set_target_properties(CLI11::CLI11 PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${CMAKE_CURRENT_LIST_DIR}/../../../include")
CONFIG
fi

# Qt for Windows, unpacked into deps/qt-mingw once per archive: a stamp holds
# the sha256 of the archive last unpacked there.
qt_archive="${DISKORRA_QT_MINGW:-$DISKORRA_ROOT/../shared/qt-mingw/qt-6.4.2-mingw-w64-static.tar.xz}"
if [ ! -f "$qt_archive" ]; then
  if [ -n "${DISKORRA_QT_MINGW:-}" ]; then
    echo "windows.sh: DISKORRA_QT_MINGW names no file: $qt_archive" >&2
    exit 1
  fi
  qt_archive="$deps/qt-6.4.2-mingw-w64-static.tar.xz"
  if [ ! -f "$qt_archive" ]; then
    echo "No Qt for MinGW-w64 at ../shared/qt-mingw/ nor in DISKORRA_QT_MINGW: building it (about 30 minutes)"
    "$DISKORRA_ROOT/scripts/qt-mingw.sh" "$qt_archive"
  fi
fi
qt_dir="$deps/qt-mingw"
qt_sum="$(sha256sum "$qt_archive" | cut -d ' ' -f 1)"
if [ "$(cat "$qt_dir.sha256" 2>/dev/null)" != "$qt_sum" ]; then
  echo "Unpacking $qt_archive"
  rm -rf "$qt_dir" "$qt_dir.sha256"
  tar -xJf "$qt_archive" -C "$deps"
  [ -f "$qt_dir/lib/cmake/Qt6/Qt6Config.cmake" ] || { echo "windows.sh: $qt_archive holds no qt-mingw/ with Qt 6" >&2; exit 1; }
  echo "$qt_sum" >"$qt_dir.sha256"
fi

# An X display of the script's own (Xvfb), for the screenshots Qt's windows
# platform draws under Wine. It is there before Wine's first program, since
# Wine's desktop process takes the display its session starts with.
xvfb_out="$(mktemp)"
Xvfb -displayfd 1 -screen 0 1280x1024x24 -nolisten tcp >"$xvfb_out" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$xvfb_out" ] && break; sleep 0.1; done
[ -s "$xvfb_out" ] || { echo "windows.sh: Xvfb did not start" >&2; kill "$xvfb_pid" 2>/dev/null; exit 1; }
export DISPLAY=":$(head -n 1 "$xvfb_out")"
rm -f "$xvfb_out"

# A Wine prefix of the build's own, set up once; a persistent wineserver keeps
# each test's start short.
export WINEPREFIX="$dir/wine"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="   # no Mono or Gecko prompts
wine_bin="$(command -v /usr/lib/wine/wine64 || command -v wine64 || command -v wine)"
wineserver_bin="$(command -v /usr/lib/wine/wineserver64 || command -v wineserver)"
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  "$wine_bin" wineboot --init
  "$wineserver_bin" -w   # until the new prefix is written out
fi
# Fonts as a Windows has them: Debian's Wine loads no face of its own (Tahoma,
# MS Sans Serif) until they are in the prefix's Fonts folder, where they are
# copied once, and Tahoma is listed among the system's fonts with its file, as
# Windows lists it (Qt's FreeType text engine finds a face's file there). The
# window tests on Qt's offscreen platform read their fonts from the folder
# QT_QPA_FONTDIR names, which Wine does not pass on from the caller (it drops
# every QT_* variable): the prefix's own environment names Wine's.
fonts_version=2
if [ "$(cat "$WINEPREFIX/.diskorra-fonts" 2>/dev/null)" != "$fonts_version" ]; then
  cp /usr/share/wine/fonts/* "$WINEPREFIX/drive_c/windows/Fonts/"
  "$wine_bin" reg add 'HKCU\Environment' /v QT_QPA_FONTDIR /d 'Z:\usr\share\wine\fonts' /f >/dev/null 2>&1
  fonts_key='HKLM\Software\Microsoft\Windows NT\CurrentVersion\Fonts'
  "$wine_bin" reg add "$fonts_key" /v 'Tahoma (TrueType)' /d tahoma.ttf /f >/dev/null 2>&1
  "$wine_bin" reg add "$fonts_key" /v 'Tahoma Bold (TrueType)' /d tahomabd.ttf /f >/dev/null 2>&1
  "$wineserver_bin" -w
  echo "$fonts_version" >"$WINEPREFIX/.diskorra-fonts"
fi
"$wineserver_bin" -p
trap '"$wineserver_bin" -k || true; kill "$xvfb_pid" 2>/dev/null || true' EXIT
# The first program of a server starts Wine's own services, which would keep
# its output open, and with it any caller waiting for that output to end (as
# ctest's test discovery does): they are started here, on /dev/null.
"$wine_bin" wineboot </dev/null >/dev/null 2>&1

# Qt's packages are found under the unpacked folder; its build tools (moc) are Debian's own.
cmake -S "$DISKORRA_ROOT" -B "$dir" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DDISKORRA_WIN_DEPS="$prefix;$qt_dir" \
  -DCMAKE_PREFIX_PATH="$qt_dir" -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
  -DDISKORRA_UI=ON -DDISKORRA_BENCH=OFF -DDISKORRA_TESTS=ON
cmake --build "$dir" -j "$jobs"
cd "$dir"
# POSIX-only behaviour (advisory locks, tmpfs, FIFOs, permission bits) is not built
# here; the image past 4 GiB is left to the Linux run. Each ctest entry is a
# test program running one label's tests in one Wine process: its whole output
# is shown, GoogleTest's lines naming every test and any that fails, and the
# tests it ran are counted at the end.
ctest --output-on-failure -j "$jobs" -LE 'posix|large' -V | tee "$dir/ctest.log"
awk '/\[  PASSED  \] [0-9]+ tests?\./ { for (i = 1; i <= NF; i++) if ($i == "PASSED") n += $(i + 2) }
     /^[0-9]+: # pass [0-9]+$/ { q += $NF }
     END { printf "GoogleTest under Wine: %d tests passed; window tests (QtTest): %d functions and rows passed\n", n, q }' "$dir/ctest.log"

tests_done="$(date +%s)"

# The two downloads for Windows users, the zip and the installer (each holds the
# programs, the README and the licence), and the installer's silent install,
# start and uninstall under Wine, for all users and for the current user.
"$DISKORRA_ROOT/scripts/windows_packages.sh" "$dir"
version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$dir/CMakeCache.txt")"
"$DISKORRA_ROOT/scripts/windows_installer_check.sh" "$dir/diskorra-$version-windows-x64-setup.exe" "$wine_bin" "$version"
end="$(date +%s)"
echo "windows.sh: $(( end - start )) s (the zip, the installer and its check under Wine: $(( end - tests_done )) s)"
