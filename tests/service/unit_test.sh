#!/usr/bin/env bash
# Usage: unit_test.sh BUILD_DIR NOTIFY_TEST TQ735_SIM
# Installs the build into a scratch prefix; its unit must pass
# systemd-analyze verify as an instance, its sysusers file must make the
# user in plugdev and dialout, and the unit's own command line must tell a
# stand-in manager READY=1 and WATCHDOG=1 (notify_test.py).
set -euo pipefail
build=$1
notify_test=$2
simulator=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$work/prefix" >"$work/install.log" 2>&1 ||
  { cat "$work/install.log"; fail "cmake --install"; }
unit=$work/prefix/lib/systemd/system/tq735-bridge@.service
[ -f "$unit" ] || fail "no unit installed"
grep -qx "ExecStart=$work/prefix/bin/tq735 watch --config /etc/tq735/%i.conf" "$unit" ||
  fail "ExecStart does not name the installed client: $(grep ExecStart "$unit")"

# An instance of the template, as systemctl would load it.
mkdir "$work/units"
cp "$unit" "$work/units/tq735-bridge@bench1.service"
if ! SYSTEMD_LOG_LEVEL=notice systemd-analyze verify --man=no \
    "$work/units/tq735-bridge@bench1.service" >"$work/verify.log" 2>&1 ||
    [ -s "$work/verify.log" ]; then
  cat "$work/verify.log"
  fail "systemd-analyze verify"
fi

mkdir -p "$work/root/etc"
systemd-sysusers --root="$work/root" "$work/prefix/lib/sysusers.d/tq735.conf"
grep -q '^tq735:' "$work/root/etc/passwd" || fail "no tq735 user"
for group in plugdev dialout; do
  grep -Eq "^$group:.*[:,]tq735(,|$)" "$work/root/etc/group" || fail "tq735 is not in $group"
done
grep -Eq '^tq735:[^:]*:[0-9]+:[0-9]+:[^:]*:[^:]*:(/usr/sbin/nologin|/sbin/nologin|/bin/false)' \
  "$work/root/etc/passwd" || fail "tq735 can log in: $(grep '^tq735:' "$work/root/etc/passwd")"

/usr/bin/python3 "$notify_test" "$unit" "$simulator" "${@:4}"
echo "unit ok"
