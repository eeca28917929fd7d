#!/usr/bin/env bash
# Installs what is missing, builds into build/ and runs every test.
set -euo pipefail
source "$(dirname "$0")/scripts/setup.sh"
install_missing_packages
configure_and_build "$DISKORRA_ROOT/build" -DDISKORRA_TESTS=ON -DDISKORRA_BENCH=ON
cd "$DISKORRA_ROOT/build"
ctest --output-on-failure -j "$(nproc)"
