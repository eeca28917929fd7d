#!/usr/bin/env bash
# Cross-builds the core, diskorra-cli and the core tests for 64-bit Windows into
# build-win/ with MinGW-w64 and runs the tests under Wine. Everything comes from
# Debian: the toolchain and Wine as packages, GoogleTest from the sources the
# googletest package installs, other libraries from Debian's source packages.
#   scripts/windows.sh        leaves build-win/src/cli/diskorra-cli.exe
set -euo pipefail
source "$(dirname "$0")/setup.sh"
install_missing_packages windows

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
# with apt-get source from the mirror the machine already uses (a deb-src line
# beside its deb line is added when there is none).
add_source_line() {
  local sources=/etc/apt/sources.list.d/diskorra-deb-src.sources
  [ -f "$sources" ] && return 0
  local from
  from="$(grep -l '^Types: deb$' /etc/apt/sources.list.d/*.sources 2>/dev/null | head -n 1 || true)"
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  if [ -n "$from" ]; then
    sed 's/^Types: deb$/Types: deb-src/' "$from" | $sudo tee "$sources" >/dev/null
  else
    grep -h '^deb ' /etc/apt/sources.list | sed 's/^deb /deb-src /' | $sudo tee "${sources%.sources}.list" >/dev/null
    $sudo touch "$sources"
  fi
  $sudo apt-get update -qq
}
if [ ! -f "$prefix/lib/pkgconfig/liblz4.pc" ]; then
  if ! apt-get source --print-uris lz4 >/dev/null 2>&1; then add_source_line; fi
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
"$wineserver_bin" -p
trap '"$wineserver_bin" -k || true' EXIT
# The first program of a server starts Wine's own services, which would keep
# its output open, and with it any caller waiting for that output to end (as
# ctest's test discovery does): they are started here, on /dev/null.
"$wine_bin" wineboot </dev/null >/dev/null 2>&1

cmake -S "$DISKORRA_ROOT" -B "$dir" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DDISKORRA_WIN_DEPS="$prefix" \
  -DDISKORRA_UI=OFF -DDISKORRA_BENCH=OFF -DDISKORRA_TESTS=ON
cmake --build "$dir" -j "$jobs"
cd "$dir"
# POSIX-only behaviour (advisory locks, tmpfs, FIFOs, permission bits) is not built
# here; the image past 4 GiB is left to the Linux run. Each ctest entry is a
# test program running one label's tests in one Wine process: its whole output
# is shown, GoogleTest's lines naming every test and any that fails, and the
# tests it ran are counted at the end.
ctest --output-on-failure -j "$jobs" -LE 'posix|large' -V | tee "$dir/ctest.log"
awk '/\[  PASSED  \] [0-9]+ tests?\./ { for (i = 1; i <= NF; i++) if ($i == "PASSED") n += $(i + 2) }
     END { printf "GoogleTest under Wine: %d tests passed\n", n }' "$dir/ctest.log"

# One download for Windows users: the program, the README and the licence.
"$DISKORRA_ROOT/scripts/windows_zip.sh" "$dir"
