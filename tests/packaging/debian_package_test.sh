#!/usr/bin/env bash
# Usage: debian_package_test.sh BUILD_DIR VERSION [monitor]
# Makes the Debian package of the build in a temporary directory, checks its
# metadata and file list with dpkg-deb, unpacks it into a scratch root and
# runs the unpacked client against the unpacked simulator there.
set -euo pipefail
build=$1
version=$2
with_monitor=${3:-}
source "$(dirname "$0")/scratch_board.sh"

(cd "$build" && cpack -G DEB -B "$work" >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log"; fail "cpack"; }
deb=$work/tq735_${version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || fail "no $(basename "$deb"): $(ls "$work")"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = tq735 ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version)"
[ -n "$(field Maintainer)" ] || fail "no Maintainer"
for dependency in libftdi1-2 libusb-1.0-0 libc6; do
  grep -Eq "(^|, )$dependency( |,|$)" <<<"$(field Depends)" || fail "Depends lacks $dependency: $(field Depends)"
done

grep -q 'python3-pytest' <<<"$(field Suggests)" || fail "Suggests lacks python3-pytest: $(field Suggests)"

listing=$(dpkg-deb -c "$deb" | awk '{print $6}')
for file in usr/bin/tq735 usr/bin/tq735-sim usr/include/tq735usb.h usr/lib/libTQ735usb.so \
            usr/lib/libTQ735usb.so.1 usr/lib/libTQ735usb.so.$version usr/lib/tq735/libftd2xx.so.1 \
            usr/lib/pkgconfig/tq735usb.pc usr/lib/cmake/TQ735usb/TQ735usbConfig.cmake \
            usr/lib/cmake/TQ735usb/TQ735usbConfigVersion.cmake usr/lib/udev/rules.d/60-tq735-ftdi.rules \
            usr/share/man/man1/tq735.1 usr/share/man/man1/tq735-sim.1 usr/share/man/man3/tq735usb.3 \
            usr/share/man/man3/TQ735_OpenDevice.3 usr/lib/python3/dist-packages/tq735/__init__.py \
            usr/lib/python3/dist-packages/tq735/pytest_plugin.py usr/lib/python3/dist-packages/tq735/py.typed \
            usr/lib/python3/dist-packages/tq735-$version.dist-info/entry_points.txt \
            usr/lib/python3/dist-packages/tq735/_version.py \
            "usr/lib/systemd/system/tq735-bridge@.service" usr/lib/sysusers.d/tq735.conf \
            usr/share/doc/tq735/tq735-bridge.conf.example; do
  grep -qx "\./$file" <<<"$listing" || fail "the package lacks /$file"
done
if [ "$with_monitor" = monitor ]; then
  for file in usr/bin/tq735-monitor usr/share/man/man1/tq735-monitor.1; do
    grep -qx "\./$file" <<<"$listing" || fail "the package lacks /$file"
  done
  grep -q "libqt6charts6" <<<"$(field Depends)" || fail "Depends lacks Qt Charts: $(field Depends)"
fi
grep -qx 'ExecStart=/usr/bin/tq735 watch --config /etc/tq735/%i.conf' \
  <(dpkg-deb --fsys-tarfile "$deb" | tar -xOf - "./usr/lib/systemd/system/tq735-bridge@.service") ||
  fail "the packaged unit does not start /usr/bin/tq735"
dpkg-deb -I "$deb" postinst | grep -q systemd-sysusers || fail "no postinst making the bridge's user"
grep -q 'libftd2xx' <<<"$(grep -v '^\./usr/lib/tq735/' <<<"$listing")" &&
  fail "libftd2xx is packaged outside the private directory"

# Every file lands where the listing says, and the unpacked tree works.
root=$work/root
dpkg-deb -x "$deb" "$root"
while read -r file; do
  [ -e "$root/$file" ] || [ -L "$root/$file" ] || fail "$file is listed but not unpacked"
done <<<"$listing"
cmp -s "$root/usr/lib/udev/rules.d/60-tq735-ftdi.rules" "$(dirname "$0")/../../packaging/60-tq735-ftdi.rules" ||
  fail "the packaged udev rule differs from packaging/60-tq735-ftdi.rules"
start_board "$root/usr/bin/tq735-sim"
out=$(D2XX_PORTS=$board env -u LD_LIBRARY_PATH "$root/usr/bin/tq735" info) || fail "the packaged tq735: $out"
[ "$out" = "TQ-735 simulator $version" ] || fail "the packaged tq735 printed: $out"
# The packaged Python package, from the unpacked tree alone.
"$(dirname "$0")/python_package_check.sh" "$root/usr" "$board" "$(dirname "$0")/../.."
echo "package ok"
