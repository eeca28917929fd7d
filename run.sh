#!/usr/bin/env bash
# Installs what is missing, builds into build/ and starts the desktop program with the given arguments
# (with DISKORRA_UI=OFF in the environment: builds without Qt and runs diskorra-cli with them).
set -euo pipefail
source "$(dirname "$0")/scripts/setup.sh"
install_missing_packages program
configure_and_build "$DISKORRA_ROOT/build" -DDISKORRA_TESTS=OFF -DDISKORRA_BENCH=OFF
[ "${DISKORRA_UI:-ON}" = OFF ] && exec "$DISKORRA_ROOT/build/src/cli/diskorra-cli" "$@"
exec "$DISKORRA_ROOT/build/src/ui/diskorra" "$@"
