# The reading of a DLL's tables with objdump, without running it, that the
# Windows suites' check scripts share. Sourced with objdump and dll set (dll
# may be a program too).
# Each check reports what fails through fail; tables_checked ends the run.
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

headers=$("$objdump" -p "$dll")
section() { # the lines after the line matching $1, up to the next blank one
  awk -v start="$1" 'index($0, start) { inside = 1; next } inside && /^[[:space:]]*$/ { exit } inside' \
    <<<"$headers"
}

# The DLLs it imports, in lower case.
imported_dlls() {
  grep -o 'DLL Name: .*' <<<"$headers" | cut -d' ' -f3 | tr '[:upper:]' '[:lower:]' | sort
}

# Fails for each DLL it imports that is no system DLL, unless named here.
imports_system_dlls_only() {
  local name
  for name in $(imported_dlls); do
    case " $* " in *" $name "*) continue ;; esac
    case "$name" in
      kernel32.dll | msvcrt.dll | api-ms-win-*.dll) ;;
      *) fail "imports $name, which is no system DLL" ;;
    esac
  done
}

# NAME ORDINAL RVA for each function it exports by name: the name table
# gives the index into the address table, which counts from the ordinal base.
exports() {
  local base index rva name
  base=$(awk '/^Ordinal Base/ { print $NF }' <<<"$headers")
  local -A rva_at
  while read -r index _ rva _; do rva_at[$index]=$rva; done < <(
    section 'Export Address Table --' | sed 's/\[ *\([0-9]*\)\]/\1/g')
  while read -r index name; do echo "$name $((index + base)) ${rva_at[$index]:-}"; done < <(
    section '[Ordinal/Name Pointer] Table' | sed 's/\[ *\([0-9]*\)\]/\1/')
}

is_32_bit() { grep -q 'file format pei-i386' <<<"$headers"; }

# returns_pop NAME RVA BYTES: the function NAME at RVA returns with `ret $N`
# throughout, N being BYTES (plain `ret` for 0), as a 32-bit __stdcall
# function that takes BYTES of arguments does.
returns_pop() {
  local name=$1 rva=$2 bytes=$3
  if [ -z "${disassembly:-}" ]; then
    image_base=$(awk '$1 == "ImageBase" { print $2 }' <<<"$headers")
    disassembly=$("$objdump" -d --no-show-raw-insn "$dll")
  fi
  local start returns want found
  start=$(printf '%x' $((0x$image_base + 0x$rva)))
  # The function's instructions: from its address to the next label.
  returns=$(awk -v start="$start" '
    $0 ~ "^0*" start " <" { inside = 1; next }
    inside && / <.*>:$/ { exit }
    inside && $2 == "ret" { print $2, $3 }' <<<"$disassembly")
  want="ret"
  [ "$bytes" -eq 0 ] || want="ret \$0x$(printf '%x' "$bytes")"
  [ -n "$returns" ] || fail "$name: no ret found at 0x$start"
  while read -r found; do
    [ "$found" = "$want" ] || fail "$name returns with '$found', not '$want'"
  done <<<"$returns"
}

# tables_checked WHAT: fails the run if any check failed, else says WHAT is ok.
tables_checked() {
  [ "$failures" -eq 0 ] || exit 1
  echo "$dll: $1 ok"
}
