#!/usr/bin/env bash
# Usage: check_program.sh DLL_TABLES OBJDUMP OBJCOPY TQ735Test.exe ARCHITECTURE
# (DLL_TABLES: the path of the harness's dll_tables.sh)
# Reads the program without running it and fails unless
#  - it imports from TQ735usb.dll exactly the nine functions the window
#    calls, each by name, and does not bind the library at run time: outside
#    the import table it holds neither the library's name nor a function's
#    (LoadLibrary and GetProcAddress would need them; the C runtime imports
#    both for a function of advapi32);
#  - it carries an application manifest (RT_MANIFEST, id 1) that asks for the
#    common controls 6.0.0.0 of ARCHITECTURE (x86, amd64);
#  - its icon holds a 32 x 32 and a 16 x 16 picture of 32 bits per pixel.
set -euo pipefail
dll_tables=$1 objdump=$2 objcopy=$3 program=$4 architecture=$5
dll=$program
source "$dll_tables"

library=$(section 'DLL Name: TQ735usb.dll' | tail -n +2)
[ -n "$library" ] || fail "does not import TQ735usb.dll"
by_ordinal=$(awk '$3 == "<none>"' <<<"$library")
[ -z "$by_ordinal" ] || fail "imports from TQ735usb.dll by ordinal:"$'\n'"$by_ordinal"
names=$(awk '{ print $NF }' <<<"$library" | sort | xargs)
expected="TQ735_CloseDevice TQ735_GetAlarm TQ735_GetFan TQ735_GetOuts TQ735_GetTemp TQ735_OpenDevice TQ735_SetAlarm TQ735_SetFan TQ735_SetOuts"
[ "$names" = "$expected" ] || fail "imports '$names' from TQ735usb.dll"
rest=$(mktemp)
rsrc=$(mktemp)
trap 'rm -f "$rest" "$rsrc"' EXIT
"$objcopy" -O binary --remove-section=.idata "$program" "$rest"
for name in TQ735usb TQ735_; do
  wide=$(sed 's/./&\\x00/g' <<<"$name")
  if LC_ALL=C grep -qaiF "$name" "$rest" || LC_ALL=C grep -qaiP "$wide" "$rest"; then
    fail "holds '$name' outside its import table"
  fi
done

# The resources: each leaf's RVA and size, under its type and id.
rsrc_rva=$((16#$(awk '/Resource Directory \[.rsrc\]/ { print $3 }' <<<"$headers")))
leaves=$(section 'The .rsrc Resource Directory section:' | awk '
  /^0[0-9a-f]*   Entry: ID:/ { type = $4 }
  /^0[0-9a-f]*     Entry: ID:/ { id = $4 }
  /Leaf: Addr:/ { sub(",", "", $4); sub(",", "", $6); print type, id, $4, $6 }' | tr -d ',' |
  while read -r type id rva size; do echo $((type)) $((id)) $((rva)) $((size)); done)
"$objcopy" -O binary --only-section=.rsrc "$program" "$rsrc"
leaf() { # TYPE ID: the bytes of that resource
  read -r _ _ rva size < <(awk -v t="$1" -v i="$2" '$1 == t && $2 == i' <<<"$leaves")
  [ -n "${rva:-}" ] && dd if="$rsrc" bs=1 skip=$((rva - rsrc_rva)) count="$size" status=none
}
word() { od -An -tu4 -j "$2" -N4 <<<"$1" | tr -d ' '; }

manifest=$(leaf 24 1 | tr -d '\0' || true)
[ -n "$manifest" ] || fail "no manifest resource with id 1"
dependency=$(tr '\n' ' ' <<<"$manifest" | grep -o '<dependentAssembly>.*</dependentAssembly>' || true)
for attribute in 'name="Microsoft.Windows.Common-Controls"' 'version="6.0.0.0"' \
                 "processorArchitecture=\"$architecture\"" 'publicKeyToken="6595b64144ccf1df"'; do
  grep -qF "$attribute" <<<"$dependency" || fail "the manifest's dependency lacks $attribute"
done

pictures=$(awk '$1 == 3 { print $2 }' <<<"$leaves" | while read -r id; do
  header=$(leaf 3 "$id" | od -An -tu4 -N16 | xargs)  # size, width, height (doubled), planes and bits
  read -r _ width height planes_bits <<<"$header"
  echo "${width}x$((height / 2))x$((planes_bits >> 16))"
done | sort | xargs)
[ "$pictures" = "16x16x32 32x32x32" ] || fail "icon pictures '$pictures'"

tables_checked "imports, manifest ($architecture) and icon"
