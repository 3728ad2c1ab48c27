#!/usr/bin/env bash
# Usage: check_ftd2xx_dll.sh DLL_TABLES OBJDUMP FTD2XX.DLL DEF...
# (DLL_TABLES: the path of the harness's dll_tables.sh)
# Reads our FTD2XX.DLL without running it and fails unless
#  - it exports exactly the operations of the .def files (the driver's and
#    the device choice's), each by its ordinal there and under its
#    undecorated name;
#  - it imports nothing but system DLLs, Winsock's among them for the
#    network ports;
#  - as a 32-bit DLL, every export returns with `ret $N`, N being the
#    argument bytes after the name's @ in the .def.
set -euo pipefail
dll_tables=$1 objdump=$2 dll=$3
# NAME ORDINAL BYTES for each export of the .def file
table=$(awk '$1 ~ /^[A-Za-z_0-9]+@[0-9]+$/ && $2 ~ /^@[0-9]+$/ {
               split($1, f, "@"); sub("@", "", $2); print f[1], $2, f[2] }' "${@:4}")
[ -n "$table" ] || { echo "FAIL: no exports in ${*:4}" >&2; exit 1; }
source "$dll_tables"

exported=$(exports | awk '{ print $1, $2 }' | sort)
expected=$(awk '{ print $1, $2 }' <<<"$table" | sort)
[ "$exported" = "$expected" ] ||
  fail "exports differ from ${*:4}:"$'\n'"$(diff <(echo "$expected") <(echo "$exported") || true)"

imports_system_dlls_only ws2_32.dll
grep -qx ws2_32.dll <<<"$(imported_dlls)" || fail "imports no ws2_32.dll: no network ports"

if is_32_bit; then
  declare -A rva_at
  while read -r _ ordinal rva; do rva_at[$ordinal]=$rva; done < <(exports)
  while read -r name ordinal bytes; do
    [ -n "${rva_at[$ordinal]:-}" ] || { fail "$name: no address at ordinal $ordinal"; continue; }
    returns_pop "$name" "${rva_at[$ordinal]}" "$bytes"
  done <<<"$table"
fi

tables_checked "exports by ordinal and name, imports and returns"
