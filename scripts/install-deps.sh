#!/usr/bin/env bash
# Installs the Debian packages that are missing for one job:
#   run   build the programs and open the test window (headless too)
#   test  everything run needs, plus what the tests and benchmarks use
# apt-get update runs once, and only when something is missing.
set -euo pipefail

run_packages=(cmake ninja-build g++ pkg-config libftdi1-dev nlohmann-json3-dev libcli11-dev libmosquitto-dev
              qt6-base-dev qt6-base-dev-tools qt6-charts-dev fonts-dejavu-core
              xvfb xdotool imagemagick x11-utils)
test_packages=(libgtest-dev libgmock-dev googletest libbenchmark-dev valgrind strace groff-base dpkg-dev
               python3-pytest mypy mosquitto mosquitto-clients ser2net iproute2
               g++-mingw-w64-i686 g++-mingw-w64-x86-64 binutils-mingw-w64-x86-64 wine64 fonts-wine
               wixl msitools clang-format clang-tidy)

case "${1:-}" in
  run)  wanted=("${run_packages[@]}") ;;
  test) wanted=("${run_packages[@]}" "${test_packages[@]}") ;;
  *)    echo "usage: $0 run|test" >&2; exit 2 ;;
esac

missing=()
for p in "${wanted[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""; [ "$(id -u)" -eq 0 ] || sudo="sudo"
$sudo apt-get update
$sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y "${missing[@]}"
