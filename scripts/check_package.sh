#!/usr/bin/env bash
# Packs build/ (as ./test.sh left it: nothing is rebuilt) into the Debian
# package, runs Debian's lintian on it, installs it with apt-get as a user
# would, checks what it put in place, and removes it again.
set -euo pipefail
source "$(dirname "$0")/setup.sh"

install_missing_packages package
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"

cd "$DISKORRA_ROOT/build"
rm -f diskorra_*.deb
cpack -G DEB
deb=(diskorra_*_amd64.deb)
echo "Installing ${deb[0]}"
dpkg-deb --field "${deb[0]}" Package Version Maintainer Depends
# Debian's checks of the package: an error fails the step; every tag is shown.
lintian --fail-on error --tag-display-limit 0 --display-info "${deb[0]}"
echo "lintian: no error"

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
test -f /usr/share/doc/diskorra/copyright
newest="$(zcat /usr/share/doc/diskorra/changelog.gz | sed -n 1p)"
[[ "$newest" == "diskorra ($(dpkg-deb --field "${deb[0]}" Version)) "* ]]
if [ "$ui" = 1 ]; then
  diskorra --version   # answered before any window: no display is needed
  man -w diskorra
fi
echo "The package installs and checks out (desktop program: $([ "$ui" = 1 ] && echo yes || echo not built))"
