#!/usr/bin/env bash
# Installs the Debian packages that are missing for one job:
#   run   build the programs and open the test window (headless too)
#   test  everything run needs, plus what the tests and benchmarks use, the
#         ARM builds' included
#   arm   the cross compilers and qemu-user, and a sysroot of the target's
#         libraries for arm64 and armhf (see make_sysroot below)
# apt-get update runs once, and only when something is missing.
set -euo pipefail

run_packages=(cmake ninja-build g++ pkg-config libftdi1-dev nlohmann-json3-dev libcli11-dev libmosquitto-dev
              libssl-dev
              qt6-base-dev qt6-base-dev-tools qt6-charts-dev fonts-dejavu-core
              xvfb xdotool imagemagick x11-utils)
test_packages=(libgtest-dev libgmock-dev googletest libbenchmark-dev valgrind strace groff-base dpkg-dev
               python3-pytest mypy mosquitto mosquitto-clients openssl iproute2 ser2net
               g++-mingw-w64-i686 g++-mingw-w64-x86-64 binutils-mingw-w64-x86-64 wine64 fonts-wine
               wixl msitools clang-format clang-tidy
               systemd python3-setuptools python3-build python3-venv python3-pip python3-serial)
arm_packages=(crossbuild-essential-arm64 crossbuild-essential-armhf qemu-user)
# The target's libraries and headers for the non-GUI parts and their suites,
# unpacked rather than installed: libftdi1-dev:arm64 is not co-installable
# with the host's.
sysroot_packages=(libc6 libstdc++6 libgcc-s1 libftdi1-dev libftdi1-2 libusb-1.0-0-dev libusb-1.0-0 libudev-dev libudev1
                  libmosquitto-dev libmosquitto1 libssl-dev libssl3 libcjson1
                  libgtest-dev libgmock-dev)
# Headers only, the same for every architecture.
sysroot_all_packages=(nlohmann-json3-dev libcli11-dev)
sysroot_base=${TQ735_SYSROOT_BASE:-/var/cache/tq735-sysroot}

case "${1:-}" in
  run)  wanted=("${run_packages[@]}"); sysroots=() ;;
  test) wanted=("${run_packages[@]}" "${test_packages[@]}" "${arm_packages[@]}"); sysroots=(arm64 armhf) ;;
  arm)  wanted=("${run_packages[@]}" "${arm_packages[@]}"); sysroots=(arm64 armhf) ;;
  *)    echo "usage: $0 run|test|arm" >&2; exit 2 ;;
esac

sudo=""; [ "$(id -u)" -eq 0 ] || sudo="sudo"

# sysroot_made ARCH: $sysroot_base/ARCH holds the packages above, as its
# stamp says.
sysroot_stamp="${sysroot_packages[*]} ${sysroot_all_packages[*]}"
sysroot_made() {
  [ -f "$sysroot_base/$1/.tq735-sysroot" ] && [ "$(cat "$sysroot_base/$1/.tq735-sysroot")" = "$sysroot_stamp" ]
}

missing=()
for p in "${wanted[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
unmade=()
for arch in "${sysroots[@]}"; do
  sysroot_made "$arch" || unmade+=("$arch")
done
# A sysroot's packages come from the archive of its architecture, which
# apt-get knows once the architecture is added; one update serves both.
added=0
for arch in "${unmade[@]}"; do
  if ! dpkg --print-foreign-architectures | grep -qx "$arch"; then
    $sudo dpkg --add-architecture "$arch"
    added=1
  fi
done
if [ ${#missing[@]} -gt 0 ] || [ $added -eq 1 ]; then
  $sudo apt-get update
fi
if [ ${#missing[@]} -gt 0 ]; then
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y "${missing[@]}"
fi

# make_sysroot ARCH: the packages above unpacked into $sysroot_base/ARCH,
# never installed.
make_sysroot() {
  local arch=$1 dir=$sysroot_base/$1
  local debs
  debs=$(mktemp -d)
  (cd "$debs" && apt-get download "${sysroot_packages[@]/%/:$arch}" "${sysroot_all_packages[@]}")
  $sudo rm -rf "$dir.new"
  $sudo mkdir -p "$dir.new"
  for deb in "$debs"/*.deb; do
    $sudo dpkg-deb -x "$deb" "$dir.new"
  done
  rm -rf "$debs"
  echo "$sysroot_stamp" | $sudo tee "$dir.new/.tq735-sysroot" >/dev/null
  $sudo rm -rf "$dir"
  $sudo mv "$dir.new" "$dir"
}

for arch in "${unmade[@]}"; do
  make_sysroot "$arch"
done
