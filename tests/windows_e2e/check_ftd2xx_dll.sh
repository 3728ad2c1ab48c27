#!/usr/bin/env bash
# Usage: check_ftd2xx_dll.sh OBJDUMP FTD2XX.DLL ftd2xx.def
# Reads our FTD2XX.DLL without running it and fails unless
#  - it exports exactly the operations of the .def file, each by its
#    ordinal there and under its undecorated name;
#  - it imports nothing but system DLLs;
#  - as a 32-bit DLL, every export returns with `ret $N`, N being the
#    argument bytes after the name's @ in the .def.
set -euo pipefail
objdump=$1
dll=$2
# NAME ORDINAL BYTES for each export of the .def file
table=$(awk '/^EXPORTS/ { inside = 1; next }
             inside && NF && $1 !~ /^;/ { split($1, f, "@"); sub("@", "", $2); print f[1], $2, f[2] }' "$3")
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

headers=$("$objdump" -p "$dll")
section() { # the lines after the line matching $1, up to the next blank one
  awk -v start="$1" 'index($0, start) { inside = 1; next } inside && /^[[:space:]]*$/ { exit } inside' \
    <<<"$headers"
}

base=$(awk '/Ordinal Base/ { print $NF }' <<<"$headers")
# NAME ORDINAL as exported: the name table gives the index into the
# address table, which counts from the ordinal base.
exported=$(section '[Ordinal/Name Pointer] Table' | sed 's/\[ *\([0-9]*\)\]/\1/' |
           awk -v base="$base" '{ print $2, $1 + base }' | sort)
expected=$(awk '{ print $1, $2 }' <<<"$table" | sort)
[ "$exported" = "$expected" ] ||
  fail "exports differ from $3:"$'\n'"$(diff <(echo "$expected") <(echo "$exported") || true)"

for name in $(grep -o 'DLL Name: .*' <<<"$headers" | cut -d' ' -f3 | tr '[:upper:]' '[:lower:]'); do
  case "$name" in
    kernel32.dll | msvcrt.dll | api-ms-win-*.dll) ;;
    *) fail "imports $name, which is no system DLL" ;;
  esac
done

if grep -q 'file format pei-i386' <<<"$headers"; then
  image_base=$(awk '$1 == "ImageBase" { print $2 }' <<<"$headers")
  disassembly=$("$objdump" -d --no-show-raw-insn "$dll")
  while read -r name ordinal bytes; do
    rva=$(section 'Export Address Table --' | sed 's/\[ *\([0-9]*\)\]/\1/g' |
          awk -v o="$ordinal" '$2 == "+base" o { print $3 }')
    [ -n "$rva" ] || { fail "$name: no address at ordinal $ordinal"; continue; }
    start=$(printf '%x' $((0x$image_base + 0x$rva)))
    returns=$(awk -v start="$start" '
      $0 ~ "^0*" start " <" { inside = 1; next }
      inside && / <.*>:$/ { exit }
      inside && $2 == "ret" { print $2, $3 }' <<<"$disassembly")
    want="ret \$0x$(printf '%x' "$bytes")"
    [ -n "$returns" ] || fail "$name: no ret found at 0x$start"
    while read -r found; do
      [ "$found" = "$want" ] || fail "$name returns with '$found', not '$want'"
    done <<<"$returns"
  done <<<"$table"
fi

[ "$failures" -eq 0 ] || exit 1
echo "$dll: exports by ordinal and name, imports and returns ok"
