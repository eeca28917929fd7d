#!/usr/bin/env bash
# Installs the Debian packages the project needs (only those missing), then
# configures and builds into build/. Sourced by test.sh and run.sh.
set -euo pipefail

# What the desktop program and the command-line tool need to build and run.
DISKORRA_PROGRAM_PACKAGES=(
  cmake ninja-build g++ pkg-config
  libcli11-dev
  liblz4-dev
  librhash-dev            # message digests for hash and verify
  libfuse3-dev fuse3      # the read-only mount
  help2man                # the manual page, from the tool's own --help
)
# What the desktop program adds; none of it when DISKORRA_UI=OFF.
DISKORRA_UI_PACKAGES=(
  qt6-base-dev qt6-qpa-plugins libgl-dev
  fonts-wine fonts-dejavu-core
)
# What the tests, the sanitizer run and the fuzz targets need on top.
DISKORRA_TEST_PACKAGES=(
  libgtest-dev libgmock-dev
  ccache                  # rebuilds in other checkouts of the same sources
  bash-completion         # the completion test loads its helpers
  jq                      # the README's common jobs (tests/cli/common_jobs_test.sh) use it
  clang libclang-rt-dev   # the runtimes (libFuzzer, sanitizers) of whichever clang the release has
)
# What scripts/windows.sh needs to cross-build for Windows and run the tests
# under Wine; GoogleTest is built from the sources the googletest package holds.
DISKORRA_WINDOWS_PACKAGES=(
  cmake ninja-build pkg-config libcli11-dev googletest
  g++-mingw-w64-x86-64-posix mingw-w64 wine64 wine
  libz-mingw-w64-dev   # CRC-32 for the digests; bcrypt has the others
  dpkg-dev   # apt-get source unpacks with dpkg-source
  qt6-base-dev   # Qt's build tools (moc) and their CMake packages, for the static Qt for Windows
  xvfb           # an X display for the windows' screenshots under Wine
  nsis           # makensis, which makes the installer
)
# What scripts/check_package.sh checks the Debian package with.
DISKORRA_PACKAGE_CHECK_PACKAGES=(
  dpkg-dev             # dpkg-shlibdeps computes Depends
  desktop-file-utils appstream man-db
  lintian              # Debian's own checks of a package
)

# install_missing_packages [program|windows|package]: everything for the Linux
# build, only what the program needs, what the Windows build needs, or what the
# Debian package's checks need. With
# DISKORRA_UI=OFF in the environment the Linux builds take no Qt.
install_missing_packages() {
  local wanted=() ui=()
  [ "${DISKORRA_UI:-ON}" = OFF ] || ui=("${DISKORRA_UI_PACKAGES[@]}")
  case "${1:-}" in
    program) wanted=("${DISKORRA_PROGRAM_PACKAGES[@]}" "${ui[@]}") ;;
    windows) wanted=("${DISKORRA_WINDOWS_PACKAGES[@]}") ;;
    package) wanted=("${DISKORRA_PACKAGE_CHECK_PACKAGES[@]}") ;;
    *) wanted=("${DISKORRA_PROGRAM_PACKAGES[@]}" "${ui[@]}" "${DISKORRA_TEST_PACKAGES[@]}") ;;
  esac
  local missing=()
  for p in "${wanted[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing missing packages: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# configure_and_build DIR [CMAKE-ARGS...]: DISKORRA_UI from the environment
# (default ON) comes first, so an argument given here wins.
configure_and_build() {
  local dir="$1"; shift
  cmake -S "$DISKORRA_ROOT" -B "$dir" -G Ninja -DDISKORRA_UI="${DISKORRA_UI:-ON}" "$@"
  cmake --build "$dir" -j "$(nproc)"
}

# The one sanitizer build, build-asan/, that scripts/sanitize.sh runs the tests
# in and scripts/fuzz.sh takes the fuzz targets from: clang, which the fuzz
# targets need and which compiles the sanitizers' checks several times faster
# than g++; -O1, as AddressSanitizer advises; line tables only, which is all a
# report's stack trace needs. The benchmarks are left out: they are never run
# here, and the Linux build compiles them.
configure_sanitized() {
  cmake -S "$DISKORRA_ROOT" -B "$DISKORRA_ROOT/build-asan" -G Ninja -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only -DNDEBUG" \
    -DDISKORRA_UI="${DISKORRA_UI:-ON}" -DDISKORRA_SANITIZE=ON -DDISKORRA_FUZZ=ON -DDISKORRA_BENCH=OFF "$@"
}

DISKORRA_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
