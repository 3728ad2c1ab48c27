#!/usr/bin/env bash
# Usage: install_msi.sh EMULATOR INSTALLER.msi FTD2XX.DLL VERSION yes|no
# Installs the installer silently in the wine prefix of the environment,
# runs the installed tq735.exe --version and, given "yes", opens the
# installed test window and closes it again; then uninstalls and fails
# unless nothing of it is left: no file, no folder, no Start-menu entry, no
# registry key. FTD2XX.DLL stands in for the converter vendor's driver in
# the system folder, where its installer puts it, while the programs run.
set -euo pipefail
wine=$1 msi=$2 driver=$3 version=$4 window=$5
drive_c=$WINEPREFIX/drive_c
install_dir="$drive_c/Program Files/TQ735"
system_driver=$drive_c/windows/system32/FTD2XX.dll
fail() { echo "FAIL: $*" >&2; exit 1; }
cleanup() { rm -f "$system_driver"; }
trap cleanup EXIT
# What the installer makes: its folder, the Start-menu folder (the user's
# or everyone's) and the registry key that keeps the shortcut's place.
leftovers() {
  ls -d "$install_dir" "$drive_c"/users/*/AppData/Roaming/Microsoft/Windows/Start\ Menu/Programs/TQ735 \
    "$drive_c"/ProgramData/Microsoft/Windows/Start\ Menu/Programs/TQ735 2>/dev/null
  "$wine" reg query 'HKCU\Software\TQ735\Installer' >/dev/null 2>&1 && echo 'HKCU\Software\TQ735\Installer'
  true
}
now_ms() { date +%s%3N; }

[ -z "$(leftovers)" ] || fail "left from before: $(leftovers)"
start=$(now_ms)
"$wine" msiexec /i "$msi" /qn || fail "msiexec /i: exit $?"
echo "installed in $(($(now_ms) - start)) ms:"
[ -n "$(leftovers)" ] || fail "the leftovers check sees nothing installed"
(cd "$install_dir" && find . -type f | sort | sed 's/^/  /')
cp "$driver" "$system_driver"

output=$("$wine" 'C:\Program Files\TQ735\bin\tq735.exe' --version </dev/null | tr -d '\r')
[ "$output" = "tq735 $version" ] || fail "installed tq735.exe --version printed '$output'"
echo "installed tq735.exe: $output"

if [ "$window" = yes ]; then
  "$wine" 'C:\Program Files\TQ735\bin\TQ735Test.exe' </dev/null >/dev/null 2>&1 &
  test_window=$!
  sleep 3
  kill -0 "$test_window" 2>/dev/null || fail "the installed TQ735Test.exe did not stay open"
  # Closed as its close box would: a WM_CLOSE.
  "$wine" taskkill /IM TQ735Test.exe >/dev/null 2>&1 || fail "no TQ735Test.exe to close"
  for _ in $(seq 100); do kill -0 "$test_window" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$test_window" 2>/dev/null; then
    "$wine" taskkill /F /IM TQ735Test.exe >/dev/null 2>&1 || true
    fail "the installed TQ735Test.exe did not close"
  fi
  echo "installed TQ735Test.exe opened and closed"
fi
cleanup

start=$(now_ms)
"$wine" msiexec /x "$msi" /qn || fail "msiexec /x: exit $?"
echo "uninstalled in $(($(now_ms) - start)) ms"
left=$(leftovers)
[ -z "$left" ] || fail "left behind: $left"
echo "nothing left behind"
