#!/usr/bin/env bash
# Packs build/ (as ./test.sh left it: nothing is rebuilt) into the Debian
# package, installs that with apt-get as a user would, checks what it put in
# place, and removes it again.
set -euo pipefail
source "$(dirname "$0")/setup.sh"

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
checkers=(dpkg-dev desktop-file-utils appstream man-db)   # dpkg-shlibdeps computes Depends
missing=()
for p in "${checkers[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

cd "$DISKORRA_ROOT/build"
rm -f diskorra_*.deb
cpack -G DEB
deb=(diskorra_*_amd64.deb)
echo "Installing ${deb[0]}"
dpkg-deb --field "${deb[0]}" Package Version Depends

trap 'DEBIAN_FRONTEND=noninteractive $sudo apt-get remove -y -qq diskorra' EXIT
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "./${deb[0]}"

[ "$(command -v diskorra-cli)" = /usr/bin/diskorra-cli ]
diskorra-cli --version
man -w diskorra-cli
ui=0
dpkg -L diskorra | grep -qx /usr/bin/diskorra && ui=1
if [ "$ui" = 1 ]; then
  desktop-file-validate /usr/share/applications/diskorra.desktop
  appstreamcli validate --no-net /usr/share/metainfo/org.diskorra.Diskorra.metainfo.xml
  test -f /usr/share/icons/hicolor/scalable/apps/diskorra.svg
fi
test -f /usr/share/bash-completion/completions/diskorra-cli
test -f /usr/share/doc/diskorra/LICENSE
echo "The package installs and checks out (desktop program: $([ "$ui" = 1 ] && echo yes || echo not built))"
