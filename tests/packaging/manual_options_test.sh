#!/bin/sh
# Every option a program's --help offers is described on its manual page.
# usage: manual_options_test.sh MANPAGE PROGRAM [SUBCOMMAND...]
set -eu
page=$1
program=$2
shift 2

fail() { echo "manual_options_test: $*" >&2; exit 1; }

options() {
  "$program" "$@" --help | grep -o -- '--[a-z][a-z-]*' | sort -u
}

missing=""
for scope in "" "$@"; do
  # shellcheck disable=SC2086 # the empty scope is the program's own help
  for option in $(options $scope); do
    escaped=$(printf '%s' "$option" | sed 's/-/\\\\-/g')
    grep -q -- "$escaped" "$page" || missing="$missing ${scope:+$scope }$option"
  done
done
[ -z "$missing" ] || fail "$(basename "$page") does not describe:$missing"
echo "every option of $(basename "$program") is on $(basename "$page")"
