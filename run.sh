#!/usr/bin/env bash
# Installs what is missing, builds into build/ and starts the desktop program with the given arguments.
set -euo pipefail
source "$(dirname "$0")/scripts/setup.sh"
install_missing_packages program
configure_and_build "$DISKORRA_ROOT/build" -DDISKORRA_TESTS=OFF -DDISKORRA_BENCH=OFF
exec "$DISKORRA_ROOT/build/src/ui/diskorra" "$@"
