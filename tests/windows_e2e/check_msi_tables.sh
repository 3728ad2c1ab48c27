#!/usr/bin/env bash
# Usage: check_msi_tables.sh INSTALLER.msi x64|x86 VERSION FILE...
# Reads the installer's tables with msiinfo and fails unless
#  - its platform is the architecture's;
#  - its product is named and versioned after VERSION, and a major
#    upgrade: the older versions of its upgrade code are removed before its
#    files are laid down, and a newer one found stops it;
#  - with tq735.exe, the client's folder is appended to the system PATH and
#    taken out again at uninstall;
#  - it holds exactly the files FILE... (paths in the build and source
#    trees), each under its own name and of its size;
#  - every component is 64-bit for x64 and none is for x86;
#  - the install folder lies under the architecture's Program Files, and
#    the folders under it are bin, include and lib;
#  - with TQ735Test.exe, a Start-menu shortcut leads to it.
set -euo pipefail
msi=$1 arch=$2 version=$3; shift 3
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
table() { msiinfo export "$msi" "$1" | tail -n +4 | tr -d '\r'; }

case $arch in
  x64) platform=x64 program_files=ProgramFiles64Folder other=ProgramFilesFolder want_64=1 ;;
  x86) platform=Intel program_files=ProgramFilesFolder other=ProgramFiles64Folder want_64=0 ;;
  *) echo "unknown architecture $arch" >&2; exit 2 ;;
esac

template=$(msiinfo suminfo "$msi" | awk -F': ' '$1 == "Template" { print $2 }')
[ "$template" = "$platform;1033" ] || fail "platform '$template', not $platform"

property() { table Property | awk -F'\t' -v p="$1" '$1 == p { print $2 }'; }
[ "$(property ProductName)" = "TQ-735 board software $version" ] || fail "product name '$(property ProductName)'"
[ "$(property ProductVersion)" = "$version" ] || fail "product version '$(property ProductVersion)'"
# The Upgrade table's rows: older versions (below this one, attribute 1:
# their features migrate) into one property, newer ones (above it,
# attribute 2: detected only) into another, which the launch condition
# refuses.
upgrade_code=$(property UpgradeCode)
[ -n "$upgrade_code" ] || fail "no upgrade code"
rows=$(table Upgrade | awk -F'\t' -v u="$upgrade_code" '$1 == u { print $2 "|" $3 "|" $5 "|" $7 }' | sort)
older=$(awk -F'|' -v v="$version" '$1 == "" && $2 == v && $3 == 1 { print $4 }' <<<"$rows")
newer=$(awk -F'|' -v v="$version" '$1 == v && $2 == "" && $3 == 2 { print $4 }' <<<"$rows")
if [ -z "$older" ] || [ -z "$newer" ] || [ "$(wc -l <<<"$rows")" != 2 ]; then
  fail "Upgrade rows of $upgrade_code: $(tr '\n' ' ' <<<"$rows")"
fi
table LaunchCondition | cut -f1 | grep -qxF "NOT $newer" || fail "no launch condition refuses a newer version"
sequence() { table InstallExecuteSequence | awk -F'\t' -v a="$1" '$1 == a { print $3 }'; }
for action in FindRelatedProducts RemoveExistingProducts InstallFiles; do
  [ -n "$(sequence $action)" ] || fail "$action is not in the install sequence"
done
# An action missing is told above.
before() { [ "$(sequence "$1")" -lt "$(sequence "$2")" ] 2>/dev/null; }
before FindRelatedProducts LaunchConditions || fail "a newer version is looked for after the launch conditions"
before RemoveExistingProducts InstallFiles || fail "the older version goes after the files are laid down"
if grep -qx tq735.exe < <(printf '%s\n' "${@##*/}"); then
  [ "$(table Environment | cut -f2-4)" = $'=-*PATH\t[~];[BinDir]\tClient' ] ||
    fail "Environment rows: $(table Environment | tr '\n' ' ')"
  for action in WriteEnvironmentStrings RemoveEnvironmentStrings; do
    [ -n "$(sequence $action)" ] || fail "$action is not in the install sequence"
  done
fi

files=$(table File | cut -f3 | sort | xargs)
declare -A path_of
for path in "$@"; do path_of[$(basename "$path")]=$path; done
wanted=$(printf '%s\n' "${!path_of[@]}" | sort | xargs)
[ "$files" = "$wanted" ] || fail "files '$files', not '$wanted'"
while IFS=$'\t' read -r _ _ name size _; do
  built=${path_of[$name]:-}
  [ -n "$built" ] || continue
  [ "$(stat -c %s "$built")" = "$size" ] || fail "$name: $size bytes, $built $(stat -c %s "$built")"
done < <(table File)

while IFS=$'\t' read -r component _ _ attributes _; do
  [ $(((attributes & 256) != 0)) = $want_64 ] || fail "component $component: attributes $attributes for $arch"
done < <(table Component)

directories=$(table Directory)
parent() { awk -F'\t' -v d="$1" '$1 == d { print $2 }' <<<"$directories"; }
[ "$(parent INSTALLDIR)" = "$program_files" ] || fail "INSTALLDIR under '$(parent INSTALLDIR)', not $program_files"
! grep -q "^$other"$'\t' <<<"$directories" || fail "a folder under $other"
under_install=$(awk -F'\t' '$2 == "INSTALLDIR" { print $3 }' <<<"$directories" | sort | xargs)
[ "$under_install" = "bin include lib" ] || fail "folders in the install folder: '$under_install'"

if [ -n "${path_of[TQ735Test.exe]:-}" ]; then
  shortcut=$(table Shortcut | awk -F'\t' '{ print $2, $5 }')
  [ "$shortcut" = "ProgramMenuDir [BinDir]TQ735Test.exe" ] || fail "Start-menu shortcut '$shortcut'"
  [ "$(parent ProgramMenuDir)" = ProgramMenuFolder ] || fail "the shortcut's folder is not in the Start menu"
fi

[ "$failures" -eq 0 ] || exit 1
echo "$msi: $arch tables ok"
table File | awk -F'\t' '{ printf "  %-18s %-16s %9d bytes\n", $3, $2, $4 }'
table Directory | awk -F'\t' '{ printf "  folder %-20s in %-22s %s\n", $1, $2, $3 }'
