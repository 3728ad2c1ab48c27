#!/usr/bin/env bash
# Usage: check_ftd2xx_dll.sh OBJDUMP FTD2XX.DLL DEF...
# Reads our FTD2XX.DLL without running it and fails unless
#  - it exports exactly the operations of the .def files (the driver's and
#    the device choice's), each by its ordinal there and under its
#    undecorated name;
#  - it imports nothing but system DLLs, Winsock's among them for the
#    network ports;
#  - as a 32-bit DLL, every export returns with `ret $N`, N being the
#    argument bytes after the name's @ in the .def.
set -euo pipefail
objdump=$1
dll=$2
# NAME ORDINAL BYTES for each export of the .def file
table=$(awk '$1 ~ /^[A-Za-z_0-9]+@[0-9]+$/ && $2 ~ /^@[0-9]+$/ {
               split($1, f, "@"); sub("@", "", $2); print f[1], $2, f[2] }' "${@:3}")
[ -n "$table" ] || { echo "FAIL: no exports in ${*:3}" >&2; exit 1; }
source "$(dirname "$0")/../harness/windows/dll_tables.sh"

base=$(awk '/Ordinal Base/ { print $NF }' <<<"$headers")
# NAME ORDINAL as exported: the name table gives the index into the
# address table, which counts from the ordinal base.
exported=$(section '[Ordinal/Name Pointer] Table' | sed 's/\[ *\([0-9]*\)\]/\1/' |
           awk -v base="$base" '{ print $2, $1 + base }' | sort)
expected=$(awk '{ print $1, $2 }' <<<"$table" | sort)
[ "$exported" = "$expected" ] ||
  fail "exports differ from ${*:3}:"$'\n'"$(diff <(echo "$expected") <(echo "$exported") || true)"

imports_system_dlls_only ws2_32.dll
grep -qx ws2_32.dll <<<"$(imported_dlls)" || fail "imports no ws2_32.dll: no network ports"

if is_32_bit; then
  while read -r name ordinal bytes; do
    rva=$(section 'Export Address Table --' | sed 's/\[ *\([0-9]*\)\]/\1/g' |
          awk -v o="$ordinal" '$2 == "+base" o { print $3 }')
    [ -n "$rva" ] || { fail "$name: no address at ordinal $ordinal"; continue; }
    returns_pop "$name" "$rva" "$bytes"
  done <<<"$table"
fi

tables_checked "exports by ordinal and name, imports and returns"
