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
fi
"$wineserver_bin" -w   # the server wineboot started, if it still runs
"$wineserver_bin" -p
trap '"$wineserver_bin" -k || true' EXIT

cmake -S "$DISKORRA_ROOT" -B "$dir" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DDISKORRA_WIN_DEPS="$prefix" \
  -DDISKORRA_UI=OFF -DDISKORRA_BENCH=OFF -DDISKORRA_TESTS=ON
cmake --build "$dir" -j "$jobs"
cd "$dir"
# POSIX-only behaviour (advisory locks, tmpfs, FIFOs, permission bits) is not built
# here; the image past 4 GiB is left to the Linux run.
ctest --output-on-failure -j "$jobs" -LE 'posix|large'
