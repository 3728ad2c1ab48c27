#!/usr/bin/env bash
# Usage: check_dll.sh DLL_TABLES OBJDUMP TQ735usb.dll TQ735usb.def
# (DLL_TABLES: the path of the harness's dll_tables.sh)
# Reads the DLL without running it and fails unless
#  - it exports exactly the names of the .def file, undecorated;
#  - it imports FTD2XX.DLL by ordinal alone, exactly the driver's ten
#    operations, and nothing else but system DLLs;
#  - the DllMain that the C runtime's start-up calls is the library's own,
#    which creates the lock, not the runtime's empty default;
#  - as a 32-bit DLL, every exported function returns with `ret $N`, N being
#    the argument bytes after the name's @ in the .def (plain `ret` for 0).
set -euo pipefail
dll_tables=$1 objdump=$2 dll=$3
# NAME BYTES for each export of the .def file
table=$(awk '/^EXPORTS/ { inside = 1; next } inside && NF && $1 !~ /^;/ { split($1, f, "@"); print f[1], f[2] }' "$4")
source "$dll_tables"

expected_names=$(awk '{ print $1 }' <<<"$table" | sort)
exported_names=$(exports | awk '{ print $1 }' | sort)
[ "$exported_names" = "$expected_names" ] ||
  fail "exports differ from $4:"$'\n'"$(diff <(echo "$expected_names") <(echo "$exported_names") || true)"

imports_system_dlls_only ftd2xx.dll
dlls=$(imported_dlls)
grep -qx ftd2xx.dll <<<"$dlls" || fail "does not import FTD2XX.DLL"

ftd2xx_imports=$(section 'DLL Name: FTD2XX.DLL' | tail -n +2)
by_name=$(awk '$3 != "<none>"' <<<"$ftd2xx_imports")
[ -z "$by_name" ] || fail "imports from FTD2XX.DLL by name:"$'\n'"$by_name"
# The first column is the import entry, its top bit the ordinal flag and its
# low 16 bits the ordinal.
ordinals=$(while read -r entry _; do echo $((16#$entry & 0xffff)); done <<<"$ftd2xx_imports" |
           sort -n | xargs)
[ "$ordinals" = "1 2 3 4 7 8 16 17 28 29" ] || fail "imports FTD2XX.DLL ordinals '$ordinals'"

# In the symbol table each object's symbols follow the record of its source
# file (storage class 103).
entry_source=$("$objdump" -t "$dll" |
  awk '/\(scl 103\)/ { source = $NF } !found && /\(scl +2\)/ && $NF ~ /^_?DllMain(@12)?$/ { print source; found = 1 }')
[ "$entry_source" = device_lock_win32.cpp ] ||
  fail "DllMain comes from '${entry_source:-nowhere}', not the library's device_lock_win32.cpp"

if is_32_bit; then
  declare -A rva_of
  while read -r name _ rva; do rva_of[$name]=$rva; done < <(exports)
  while read -r name bytes; do
    [ -n "${rva_of[$name]:-}" ] || continue
    returns_pop "$name" "${rva_of[$name]}" "$bytes"
  done <<<"$table"
fi

tables_checked "exports, imports, entry routine and returns"
