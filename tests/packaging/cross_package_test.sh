#!/usr/bin/env bash
# Usage: cross_package_test.sh BUILD_DIR ARCH VERSION NATIVE_SIM NATIVE_CLIENT
# The Debian package of a cross build for ARCH (arm64, armhf): its metadata
# and contents listed and checked with dpkg-deb, its Depends naming the
# package of each library its binaries need, and its unpacked client,
# run under qemu-user with the build's sysroot, reads the native simulator
# and prints the JSON that the native client prints.
set -euo pipefail
build=$1
arch=$2
version=$3
native_sim=$4
native_client=$5
source "$(dirname "$0")/scratch_board.sh"
cache() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }

(cd "$build" && cpack -G DEB -B "$work" >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log"; fail "cpack"; }
deb=$work/tq735_${version}_$arch.deb
[ -f "$deb" ] || fail "no $(basename "$deb"): $(ls "$work")"
dpkg-deb -I "$deb"
dpkg-deb -c "$deb"
[ "$(dpkg-deb -f "$deb" Architecture)" = "$arch" ] || fail "Architecture: $(dpkg-deb -f "$deb" Architecture)"
listing=$(dpkg-deb -c "$deb" | awk '{print $6}')
for file in usr/bin/tq735 usr/bin/tq735-sim usr/lib/libTQ735usb.so.1 usr/lib/tq735/libftd2xx.so.1 \
            usr/include/tq735usb.h "usr/lib/systemd/system/tq735-bridge@.service" \
            usr/lib/sysusers.d/tq735.conf usr/lib/python3/dist-packages/tq735/__init__.py; do
  grep -qx "\./$file" <<<"$listing" || fail "the package lacks /$file"
done

root=$work/root
dpkg-deb -x "$deb" "$root"
machine=$(cache TQ735_CROSS_ELF_MACHINE)
for binary in usr/bin/tq735 usr/bin/tq735-sim usr/lib/libTQ735usb.so.1 usr/lib/tq735/libftd2xx.so.1; do
  header=$(readelf -h "$root/$binary") || fail "$binary is not ELF"
  grep -q "Machine:.*$machine" <<<"$header" || fail "$binary is not for $machine: $(grep Machine <<<"$header")"
  readelf -d "$root/$binary" | grep -q 'Shared library' || fail "$binary is not dynamically linked"
done

# Without dpkg-shlibdeps for the target, Depends must name the package of
# every library that the binaries need and the package does not carry.
declare -A package_of=([libc.so.6]=libc6 [libm.so.6]=libc6 [ld-linux-aarch64.so.1]=libc6
                       [ld-linux-armhf.so.3]=libc6 [libstdc++.so.6]=libstdc++6 [libgcc_s.so.1]=libgcc-s1
                       [libftdi1.so.2]=libftdi1-2 [libusb-1.0.so.0]=libusb-1.0-0
                       [libmosquitto.so.1]=libmosquitto1 [libcrypto.so.3]=libssl3 [libssl.so.3]=libssl3)
depends=$(dpkg-deb -f "$deb" Depends)
# One package name a line, without its version.
depended=$(tr ',' '\n' <<<"$depends" | sed 's/^ *//; s/[ (].*//')
needed=$(for binary in usr/bin/tq735 usr/bin/tq735-sim usr/lib/libTQ735usb.so.1 usr/lib/tq735/libftd2xx.so.1; do
           readelf -d "$root/$binary" | sed -n 's/.*(NEEDED).*\[\(.*\)\]$/\1/p'
         done | sort -u)
for library in $needed; do
  case $library in libTQ735usb.so.1 | libftd2xx.so.1) continue ;; esac
  dependency=${package_of[$library]:-}
  [ -n "$dependency" ] || fail "a binary needs $library, whose package this test does not know"
  grep -qxF "$dependency" <<<"$depended" || fail "Depends lacks $dependency for $library: $depends"
done

start_board "$native_sim" --time-scale 0
expected=$(D2XX_USB=off "$native_client" --port "$board" read --json) || fail "the native client: $expected"
qemu=$(cache TQ735_QEMU)
sysroot=$(cache TQ735_SYSROOT)
got=$(D2XX_USB=off env -u LD_LIBRARY_PATH "$qemu" -L "$sysroot" "$root/usr/bin/tq735" --port "$board" read --json) ||
  fail "the packaged $arch tq735: $got"
[ "$got" = "$expected" ] || fail "the $arch client read $got, the native one $expected"
echo "$arch package ok: read --json under $(basename "$qemu") gives the native client's JSON"
