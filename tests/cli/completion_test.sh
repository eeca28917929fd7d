#!/usr/bin/env bash
# Completes diskorra-cli command lines through the bash completion file, as
# bash does on TAB, against the program itself.
#   completion_test.sh CLI COMPLETION-FILE
set -uo pipefail
cli=$1 completion=$2
library=/usr/share/bash-completion/bash_completion
if [ ! -f "$library" ]; then
  echo "SKIP: $library is missing (Debian's bash-completion package)"
  exit 77
fi
source "$library"
source "$completion"

# The words of a command line, the last one being completed; prints the
# completions sorted, on one line.
complete_line() {
  COMP_WORDS=("$cli" "$@")
  COMP_CWORD=$#
  COMP_LINE="${COMP_WORDS[*]}"
  COMP_POINT=${#COMP_LINE}
  COMPREPLY=()
  _diskorra_cli "$cli" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  printf '%s\n' "${COMPREPLY[@]}" | sort | paste -sd ' '
}

failed=0
expect() {
  local want=$1; shift
  local got
  got=$(complete_line "$@")
  if [ "$got" != "$want" ]; then
    echo "FAIL: diskorra-cli $*<TAB> gave '$got', expected '$want'"
    failed=1
  fi
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/games" && touch "$work/game.iso" "$work/game.cci"

expect "build convert extract get hash info list mount repair verify" ""
expect "extract" ex
expect "--debug" --d
expect "--out --out-dir" convert --ou
expect "cci cso iso" convert game.iso --to ""
expect "sha1 sha256" hash game.iso --algo sha
expect "chain console" build game/ --layout c
expect "--no-space-check" extract --no
expect "--directory" get game.iso -C x --dir
expect "$work/game.cci $work/game.iso $work/games" list "$work/game"
expect "$work/games" convert game.iso --out-dir "$work/g"
exit $failed
