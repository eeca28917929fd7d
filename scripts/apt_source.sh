# Sourced by windows.sh and qt-mingw.sh: apt-get source needs a deb-src line
# for the mirror the machine already uses; add_source_line adds one beside its
# deb line when there is none, and reads the package lists again.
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

# source_package_reachable PACKAGE: adds the deb-src line when apt-get cannot name the package's sources yet.
source_package_reachable() {
  apt-get source --print-uris "$1" >/dev/null 2>&1 || add_source_line
  apt-get source --print-uris "$1" >/dev/null 2>&1
}
