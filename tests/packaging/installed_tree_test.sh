#!/usr/bin/env bash
# Usage: installed_tree_test.sh BUILD_DIR SOURCE_DIR
# Installs the build into a temporary prefix, checks the tree, and builds the
# examples against that tree alone, with CMake and with their Makefiles, then
# runs them and the installed tq735 against the installed tq735-sim.
# EXAMPLE_FLAGS, when set, go to the examples' compiler and linker (the
# sanitizers of a sanitizer build).
set -euo pipefail
build=$1
source=$2
flags="-Wall -Wextra -Werror ${EXAMPLE_FLAGS:-}"
source "$(dirname "$0")/scratch_board.sh"

prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null

for file in lib/libTQ735usb.so lib/libTQ735usb.so.1 include/tq735usb.h bin/tq735 bin/tq735-sim \
            lib/tq735/libftd2xx.so.1 lib/udev/rules.d/60-tq735-ftdi.rules lib/pkgconfig/tq735usb.pc \
            lib/cmake/TQ735usb/TQ735usbConfig.cmake lib/cmake/TQ735usb/TQ735usbConfigVersion.cmake; do
  [ -e "$prefix/$file" ] || fail "$file is not installed"
done
# The manual pages, each function's name leading to the library's page,
# render without a warning.
for page in man1/tq735.1 man1/tq735-sim.1 man3/tq735usb.3; do
  [ -e "$prefix/share/man/$page" ] || fail "$page is not installed"
  warnings=$(LC_ALL=C.UTF-8 groff -man -Tutf8 -ww -z "$prefix/share/man/$page" 2>&1)
  [ -z "$warnings" ] || fail "$page: $warnings"
done
for function in OpenDevice CloseDevice GetLastError GetInfo SetOuts GetOuts SetFan GetFan SetAlarm \
                GetAlarm GetTemp; do
  grep -qx '.so man3/tq735usb.3' "$prefix/share/man/man3/TQ735_$function.3" || fail "no page for TQ735_$function"
  grep -q "^\.B.* TQ735_$function(" "$prefix/share/man/man3/tq735usb.3" || fail "TQ735_$function is not on the page"
done
[ ! -e "$prefix/lib/libftd2xx.so.1" ] || fail "libftd2xx is installed where every program finds it"
runpath() { readelf -d "$1" | sed -n 's/.*(RUNPATH).*\[\(.*\)\]/\1/p'; }
[ "$(runpath "$prefix/lib/libTQ735usb.so.1")" = '$ORIGIN/tq735' ] || fail "libTQ735usb's RUNPATH"
[ "$(runpath "$prefix/bin/tq735")" = '$ORIGIN/../lib:$ORIGIN/../lib/tq735' ] || fail "tq735's RUNPATH"

start_board "$prefix/bin/tq735-sim"
export D2XX_PORTS=$board

# The installed client runs on its RUNPATH alone. (Output is taken whole
# before grep looks at it: grep -q would break the pipe under pipefail.)
read_board() { env -u LD_LIBRARY_PATH "$prefix/bin/tq735" read; }
grep -q '^Board   TQ-735' <<<"$(read_board)" || fail "installed tq735 does not reach the board"
# The Python package, from the installed tree alone.
"$(dirname "$0")/python_package_check.sh" "$prefix" "$board" "$source"

# Builds EXAMPLE both ways; a linker that needs -rpath-link for the private
# library only warns, so its warnings fail the build too.
build_example() {
  local example=$1 log=$work/$1.log
  cmake -S "$source/examples/$example" -B "$work/cmake-$example" -DCMAKE_BUILD_TYPE=Debug \
        -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF \
        -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags" >"$log" 2>&1 ||
    { cat "$log"; fail "$example: cmake configure"; }
  grep -q "^TQ735usb_DIR:PATH=$prefix/lib/cmake/TQ735usb$" "$work/cmake-$example/CMakeCache.txt" ||
    fail "$example: CMake found a TQ735usb outside the installed tree"
  cmake --build "$work/cmake-$example" >>"$log" 2>&1 || { cat "$log"; fail "$example: cmake build"; }
  cp -r "$source/examples/$example" "$work/make-$example"
  PKG_CONFIG_PATH=$prefix/lib/pkgconfig make -C "$work/make-$example" \
      CFLAGS="$flags" CXXFLAGS="$flags" LDFLAGS="$flags" >>"$log" 2>&1 ||
    { cat "$log"; fail "$example: make"; }
  if grep -q 'warning:' "$log"; then cat "$log"; fail "$example: the build warns"; fi
}
build_example c
build_example cpp

# A program built with pkg-config's flags finds libTQ735usb the usual way.
run_made() { LD_LIBRARY_PATH=$prefix/lib "$@"; }
for program in "$work/cmake-c/board_report" "$work/make-c/board_report"; do
  grep -q "libTQ735usb.so.1 => $prefix/lib/libTQ735usb.so.1" <<<"$(run_made ldd "$program")" ||
    fail "$program does not load the installed libTQ735usb"
done

expect_output() {
  local pattern=$1; shift
  local out
  out=$("$@") || fail "$* failed: $out"
  grep -q -- "$pattern" <<<"$out" || fail "$* printed no '$pattern': $out"
}
expect_output '^outputs set to 0x41' "$work/cmake-c/board_report" 0x41
expect_output '^outputs: 0x41' "$work/cmake-c/board_report" 0x05
grep -q '(0x05)' <<<"$(read_board)" || fail "the outputs that board_report set are not on the board"
expect_output '^board: TQ-735 simulator' run_made "$work/make-c/board_report" 0x42
grep -q '(0x42)' <<<"$(read_board)" || fail "the Makefile's board_report did not set the outputs"

expect_output '^fan: on at 60 C, off at 55 C' "$work/cmake-cpp/fan_thresholds" 60 55
grep -q 'on at 60 [^,]*, off at 55 ' <<<"$(read_board)" || fail "fan_thresholds did not set the fan"
expect_output '^temperatures: [0-9]' run_made "$work/make-cpp/fan_thresholds" 52 47
grep -q 'on at 52 [^,]*, off at 47 ' <<<"$(read_board)" || fail "the Makefile's fan_thresholds did not set the fan"

# Without a board each says so and fails.
for program in "$work/cmake-c/board_report" "$work/cmake-cpp/fan_thresholds"; do
  if out=$(D2XX_PORTS=$work/none "$program" 2>&1); then fail "$program succeeded without a board"; fi
  grep -q 'no TQ-735 board answered' <<<"$out" || fail "$program without a board printed: $out"
done
echo "installed tree ok"
