#!/usr/bin/env bash
# Installs the Windows installer silently under Wine, once for all users and
# once for the current user, checks the files, the Start-menu entry and the
# uninstall entry, starts both programs from where they landed, uninstalls
# silently and checks that nothing is left. windows.sh calls it with its own
# Wine prefix (WINEPREFIX) and server running.
#   scripts/windows_installer_check.sh SETUP.EXE WINE VERSION
set -euo pipefail
setup="${1:?usage: windows_installer_check.sh SETUP.EXE WINE VERSION}"
wine_bin="${2:?}"
version="${3:?}"
key='Software\Microsoft\Windows\CurrentVersion\Uninstall\DISKORRA'

fail() { echo "windows_installer_check.sh: $*" >&2; exit 1; }
# A value of the uninstall entry, or nothing when the entry or value is absent.
entry_value() {
  "$wine_bin" reg query "$1\\$key" /v "$2" 2>/dev/null | tr -d '\r' | sed -n "s/^ *$2 *REG_[A-Z_]* *//p"
}
shortcuts() { find "$WINEPREFIX/drive_c" -name DISKORRA.lnk -path '*Start Menu*' 2>/dev/null; }

[ -z "$(shortcuts)" ] || fail "a Start-menu entry is there before the installer ran: $(shortcuts)"
for mode in AllUsers CurrentUser; do
  hive=HKLM
  [ "$mode" = CurrentUser ] && hive=HKCU
  [ -z "$(entry_value "$hive" DisplayName)" ] || fail "$hive holds an uninstall entry before the installer ran"
  start=$SECONDS
  "$wine_bin" "$setup" /S "/$mode" </dev/null >/dev/null 2>&1 || fail "the silent install for $mode failed"

  location="$(entry_value "$hive" InstallLocation)"
  [ -n "$location" ] || fail "no uninstall entry in $hive after the install for $mode"
  dir="$("$wine_bin" winepath -u "$location" 2>/dev/null | tr -d '\r')"
  for file in diskorra.exe diskorra-cli.exe README.md LICENSE uninstall.exe; do
    [ -f "$dir/$file" ] || fail "$mode: $location holds no $file"
  done
  [ "$(entry_value "$hive" DisplayName)" = DISKORRA ] || fail "$mode: the entry's DisplayName is not DISKORRA"
  [ "$(entry_value "$hive" DisplayVersion)" = "$version" ] || fail "$mode: the entry's DisplayVersion is not $version"
  case "$(entry_value "$hive" UninstallString)" in
    *'\uninstall.exe"'*) ;;
    *) fail "$mode: the entry's UninstallString names no uninstall.exe" ;;
  esac
  [ "$(shortcuts | wc -l)" -eq 1 ] || fail "$mode: no Start-menu entry, or more than one: $(shortcuts)"

  # Both programs start from the installed folder and answer without a window.
  [ "$("$wine_bin" "$dir/diskorra-cli.exe" --version 2>/dev/null | tr -d '\r')" = "diskorra-cli $version" ] ||
    fail "$mode: the installed diskorra-cli.exe does not start"
  [ "$("$wine_bin" "$dir/diskorra.exe" --version 2>/dev/null | tr -d '\r')" = "diskorra $version" ] ||
    fail "$mode: the installed diskorra.exe does not start"
  installed=$((SECONDS - start))

  # The uninstaller copies itself away and returns at once; its copy ends in the background.
  "$wine_bin" "$dir/uninstall.exe" /S "/$mode" </dev/null >/dev/null 2>&1 || fail "the silent uninstall for $mode failed"
  for _ in $(seq 120); do
    [ ! -e "$dir" ] && [ -z "$(entry_value "$hive" DisplayName)" ] && [ -z "$(shortcuts)" ] && break
    sleep 0.5
  done
  [ ! -e "$dir" ] || fail "$mode: $location is still there after the uninstall: $(ls -A "$dir")"
  [ -z "$(entry_value "$hive" DisplayName)" ] || fail "$mode: the uninstall entry is still in $hive"
  [ -z "$(shortcuts)" ] || fail "$mode: the Start-menu entry is still there"
  echo "Installer, $mode: installed into $location and started in ${installed} s, then uninstalled without a trace"
done
