#!/usr/bin/env bash
# Usage: check_exports.sh LIBRARY EXPECTED_NAMES_FILE
# Fails unless the library's dynamic symbol table defines exactly the names
# listed, and the library names libftd2xx as a load-time dependency.
set -euo pipefail
library=$1
expected=$2
actual=$(nm -D --defined-only "$library" | awk '{print $3}' | sed 's/@.*//' | sort -u)
if ! diff <(sort -u "$expected") <(printf '%s\n' "$actual"); then
  echo "exported symbols differ from $expected" >&2
  exit 1
fi
objdump -p "$library" | grep -q 'NEEDED *libftd2xx\.so' || { echo "libftd2xx is not a NEEDED entry" >&2; exit 1; }
objdump -p "$library" | grep -q 'SONAME *libTQ735usb\.so\.1' || { echo "no SONAME libTQ735usb.so.1" >&2; exit 1; }
echo "exports ok"
