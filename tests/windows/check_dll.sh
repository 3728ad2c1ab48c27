#!/usr/bin/env bash
# Usage: check_dll.sh OBJDUMP TQ735usb.dll TQ735usb.def
# Reads the DLL without running it and fails unless
#  - it exports exactly the names of the .def file, undecorated;
#  - it imports FTD2XX.DLL by ordinal alone, exactly the driver's ten
#    operations, and nothing else but system DLLs;
#  - the DllMain that the C runtime's start-up calls is the library's own,
#    which creates the lock, not the runtime's empty default;
#  - as a 32-bit DLL, every exported function returns with `ret $N`, N being
#    the argument bytes after the name's @ in the .def (plain `ret` for 0).
set -euo pipefail
objdump=$1
dll=$2
# NAME BYTES for each export of the .def file
table=$(awk '/^EXPORTS/ { inside = 1; next } inside && NF && $1 !~ /^;/ { split($1, f, "@"); print f[1], f[2] }' "$3")
source "$(dirname "$0")/../harness/windows/dll_tables.sh"

expected_names=$(awk '{ print $1 }' <<<"$table" | sort)
exported_names=$(section '[Ordinal/Name Pointer] Table' | awk '{ print $NF }' | sort)
[ "$exported_names" = "$expected_names" ] ||
  fail "exports differ from $3:"$'\n'"$(diff <(echo "$expected_names") <(echo "$exported_names") || true)"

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
  declare -A rva_of_index
  while read -r index rva; do rva_of_index[$index]=$rva; done < <(
    section 'Export Address Table --' | sed 's/\[ *\([0-9]*\)\]/\1/g' | awk '{ print $1, $3 }')
  declare -A index_of_name
  while read -r index name; do index_of_name[$name]=$index; done < <(
    section '[Ordinal/Name Pointer] Table' | sed 's/\[ *\([0-9]*\)\]/\1/')
  while read -r name bytes; do
    [ -n "${index_of_name[$name]:-}" ] || continue
    returns_pop "$name" "${rva_of_index[${index_of_name[$name]}]}" "$bytes"
  done <<<"$table"
fi

tables_checked "exports, imports, entry routine and returns"
