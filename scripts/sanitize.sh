#!/usr/bin/env bash
# Builds the whole project with AddressSanitizer and UndefinedBehaviorSanitizer
# into build-asan/ (clang; see configure_sanitized in setup.sh) and runs every
# test there; any report fails the run. The fuzz targets are built with it, so
# scripts/fuzz.sh after it compiles nothing.
#   scripts/sanitize.sh            everything, the desktop program's tests included
#   DISKORRA_UI=OFF scripts/sanitize.sh   without the desktop program
set -euo pipefail
source "$(dirname "$0")/setup.sh"
install_missing_packages

dir="$DISKORRA_ROOT/build-asan"

# LeakSanitizer needs ptrace, which some containers forbid; probe it once with a
# program that leaks on purpose rather than fail every test on a fatal LSan error.
probe_leak_detection() {
  local probe
  probe="$(mktemp -d)"
  printf 'int main() { volatile int* p = new int[4]; p = nullptr; return 0; }\n' >"$probe/leak.cpp"
  local result=0
  if clang++ -fsanitize=address "$probe/leak.cpp" -o "$probe/leak" 2>/dev/null; then
    ASAN_OPTIONS=detect_leaks=1 "$probe/leak" 2>"$probe/out" || true
    grep -q "detected memory leaks" "$probe/out" && result=1
  fi
  rm -rf "$probe"
  echo "$result"
}

leaks="$(probe_leak_detection)"
[ "$leaks" = 1 ] || echo "sanitize.sh: LeakSanitizer does not work here; leak detection is off"
export ASAN_OPTIONS="halt_on_error=1:abort_on_error=1:detect_leaks=$leaks:detect_stack_use_after_return=1:check_initialization_order=1:strict_string_checks=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export LSAN_OPTIONS="suppressions=$DISKORRA_ROOT/scripts/lsan.supp:print_suppressions=0"

configure_sanitized
cmake --build "$dir" -j "$(nproc)"
cd "$dir"
ctest --output-on-failure -j "$(nproc)"
