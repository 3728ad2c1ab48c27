#!/usr/bin/env bash
# Usage: upgrade_msi.sh EMULATOR INSTALLER.msi FTD2XX.DLL VERSION STAGE MAKE-MSI...
# In the wine prefix of the environment: installs INSTALLER.msi (of
# VERSION), installs it again, then another build of VERSION and a newer
# version, each made by MAKE-MSI from a copy of STAGE with a README of its
# own, then the older one again; at each
# step there is one entry in the installed programs, of the version that
# should be there, with its files and no others, and the client's folder once on the
# system PATH, where `cmd /c tq735 --version` finds it. Uninstalling
# leaves no file, no PATH entry and no registry key of ours. FTD2XX.DLL
# stands in for the vendor's driver in the system folder meanwhile.
set -euo pipefail
wine=$1 msi=$2 driver=$3 version=$4 stage=$5; shift 5
make_msi=("$@")
drive_c=$WINEPREFIX/drive_c
install_dir="$drive_c/Program Files/TQ735"
# As Windows Installer writes a folder: with its last backslash.
bin='C:\Program Files\TQ735\bin\'
environment='HKLM\System\CurrentControlSet\Control\Session Manager\Environment'
uninstall='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall'
work=$(mktemp -d)
system_driver=$drive_c/windows/system32/FTD2XX.dll
fail() { echo "FAIL: $*" >&2; exit 1; }
cleanup() {
  # Whatever is still installed goes, so that the prefix is left as found.
  "$wine" msiexec /x "$work/newer.msi" /qn >/dev/null 2>&1 || true
  "$wine" msiexec /x "$msi" /qn >/dev/null 2>&1 || true
  "$wine" msiexec /x "$work/rebuilt.msi" /qn >/dev/null 2>&1 || true
  rm -rf "$work"
  rm -f "$system_driver"
  # Wine's uninstall takes our folder out of PATH but leaves its ';', and
  # wine's cmd stops searching at an empty entry: the value goes back as
  # it was.
  [ -z "${path_raw:-}" ] || "$wine" reg add "$environment" /v PATH /t REG_EXPAND_SZ /d "$path_raw" /f >/dev/null
}
trap cleanup EXIT

path_value() {
  "$wine" reg query "$environment" /v PATH | tr -d '\r' | sed -n 's/^ *PATH *REG_EXPAND_SZ *//p'
}
path_entries() { path_value | tr ';' '\n' | sed '/^$/d'; }
# The system PATH without the empty entries that wine's uninstalls leave,
# for wine's cmd.
drop_empty_path_entries() {
  "$wine" reg add "$environment" /v PATH /t REG_EXPAND_SZ /d "$(path_entries | tr '\n' ';' | sed 's/;$//')" /f >/dev/null
}
# The installed programs' entries named as ours, one "NAME VERSION" a line.
entries() {
  "$wine" reg query "$uninstall" /s | tr -d '\r' |
    awk '/^HKEY/ { name = "" } $1 == "DisplayName" && $3 == "TQ-735" { name = $3 " " $4 " " $5 " " $6 }
         $1 == "DisplayVersion" && name != "" { print name, $3 }'
}
# Each file of a folder by its checksum and name, one a line, sorted: the
# installer lays the stage's files out in folders of its own.
files_of() { (cd "$1" && find . -type f -exec md5sum {} + | sed 's| .*/| |' | sort); }
# expect_installed VERSION README-LINE STAGE: one entry of VERSION, its
# README, every file of STAGE as it is there and no other, and the client's
# folder once on PATH.
expect_installed() {
  local listed
  listed=$(entries)
  [ "$listed" = "TQ-735 board software $1 $1" ] || fail "installed programs: '$listed' instead of version $1 alone"
  grep -qxF "$2" "$install_dir/README.md" || fail "the README of version $1 is not installed"
  [ "$(files_of "$install_dir")" = "$(files_of "$3")" ] ||
    fail "the files installed are not those of version $1:"$'\n'"$(diff <(files_of "$3") <(files_of "$install_dir"))"
  [ "$(path_entries | grep -cxF "$bin")" = 1 ] || fail "PATH: $(path_entries | tr "\n" " ")"
  echo "installed $1: one entry, its README, its $(files_of "$3" | wc -l) files, $bin once on PATH"
}
# The client found by its name alone. Only on the PATH as first found: the
# ';' that wine's uninstall leaves makes an empty entry, at which wine's own
# cmd (not Windows') stops searching.
expect_found_on_path() {
  local found
  found=$("$wine" cmd /c tq735 --version </dev/null 2>&1 | tr -d '\r')
  [ "$found" = "tq735 $version" ] || fail "cmd /c tq735 --version printed '$found'"
  echo "cmd /c tq735 --version: $found"
}

cp "$driver" "$system_driver"
path_raw=$(path_value)
[ -n "$path_raw" ] || fail "no system PATH to start from"
path_before=$(path_entries)
drop_empty_path_entries
[ -z "$(entries)" ] || fail "installed before the test: $(entries)"
readme_line=$(head -n 1 "$stage/README.md")

"$wine" msiexec /i "$msi" /qn || fail "msiexec /i $msi: exit $?"
expect_installed "$version" "$readme_line" "$stage"
expect_found_on_path

# The same version again is the same product: repaired or refused.
set +e; "$wine" msiexec /i "$msi" /qn; again=$?; set -e
echo "the same version again: exit $again"
expect_installed "$version" "$readme_line" "$stage"

# Another build of the same version, of other files: the same product
# still, refused (Windows: another version of it is installed), kept as it
# is (wine), or put whole in the first one's place; never a second entry.
cp -a "$stage" "$work/rebuilt"
rebuilt_line="Another build of version $version."
echo "$rebuilt_line" >"$work/rebuilt/README.md"
"${make_msi[0]}" "-DSTAGE=$work/rebuilt" "-DVERSION=$version" "-DOUTPUT=$work/rebuilt.msi" "${make_msi[@]:1}" \
  >/dev/null || fail "could not make another build of version $version"
set +e; "$wine" msiexec /i "$work/rebuilt.msi" /qn; rebuilt=$?; set -e
if grep -qxF "$rebuilt_line" "$install_dir/README.md"; then
  echo "another build of the same version: exit $rebuilt, in the first one's place"
  expect_installed "$version" "$rebuilt_line" "$work/rebuilt"
else
  echo "another build of the same version: exit $rebuilt, the first one kept"
  expect_installed "$version" "$readme_line" "$stage"
fi

# A newer build of other files.
IFS=. read -r major minor patch <<<"$version"
newer=$major.$minor.$((patch + 1))
cp -a "$stage" "$work/stage"
newer_line="Version $newer of the upgrade's test."
echo "$newer_line" >"$work/stage/README.md"
"${make_msi[0]}" "-DSTAGE=$work/stage" "-DVERSION=$newer" "-DOUTPUT=$work/newer.msi" "${make_msi[@]:1}" >/dev/null ||
  fail "could not make version $newer"
"$wine" msiexec /i "$work/newer.msi" /qn || fail "msiexec /i of version $newer: exit $?"
expect_installed "$newer" "$newer_line" "$work/stage"
# The older version's removal left its ';' behind. The client is this
# build's, which says its own version.
drop_empty_path_entries
expect_found_on_path

# The older one is refused over it.
set +e; "$wine" msiexec /i "$msi" /qn; older=$?; set -e
[ $older -ne 0 ] || fail "version $version installed over $newer"
echo "version $version over $newer refused: exit $older"
expect_installed "$newer" "$newer_line" "$work/stage"

"$wine" msiexec /x "$work/newer.msi" /qn || fail "msiexec /x: exit $?"
[ -z "$(entries)" ] || fail "still installed: $(entries)"
[ ! -e "$install_dir" ] || fail "left behind: $(find "$install_dir")"
[ "$(path_entries)" = "$path_before" ] || fail "PATH after uninstalling: $(path_entries | tr "\n" " ")"
"$wine" reg query 'HKCU\Software\TQ735' >/dev/null 2>&1 && fail "HKCU\\Software\\TQ735 left behind"
"$wine" reg query 'HKLM\Software\TQ735' >/dev/null 2>&1 && fail "HKLM\\Software\\TQ735 left behind"
echo "uninstalled: no entry, no file, PATH as before, no key of ours"
