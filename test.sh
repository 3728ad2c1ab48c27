#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test twice: a normal
# build and one with AddressSanitizer and UndefinedBehaviorSanitizer. The
# device library's and libftd2xx's suites also run under valgrind's memcheck
# and in a third build with ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")"

scripts/install-deps.sh test

export QT_QPA_PLATFORM=offscreen
jobs=$(nproc)

run_suite() {
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja "$@"
  cmake --build "$dir" -j "$jobs"
  ctest --test-dir "$dir" --output-on-failure -j "$jobs" -LE 'memcheck|tsan'
}

# checked_suites DIR LABEL: the suites that the build registered to run
# whole under a checker (MEMCHECK and TSAN in their tq735_add_suite calls).
checked_suites() {
  ctest --test-dir "$1" --output-on-failure -j "$jobs" -L "$2"
}

run_suite build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTQ735_MEMCHECK=ON -DCMAKE_EXPORT_COMPILE_COMMANDS=ON
checked_suites build/release memcheck

ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  run_suite build/sanitize -DCMAKE_BUILD_TYPE=Debug -DTQ735_SANITIZE=ON -DTQ735_BUILD_BENCH=OFF

# Windows: the 32-bit DLLs and installer (with the client, as users get
# it) are read, the 64-bit builds run under wine. Wine
# makes its prefix inside the build folder; its first start is the slow part.
# Release: debug information would only make these builds slower.
run_suite build/mingw32 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-i686.cmake -DCMAKE_BUILD_TYPE=Release
# The 64-bit programs also meet the Linux simulator of build/release.
run_suite build/mingw64 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_CROSSCOMPILING_EMULATOR="$(command -v wine64 || echo /usr/lib/wine/wine64)" \
  -DTQ735_HOST_SIM="$PWD/build/release/bin/tq735-sim" -DCMAKE_EXPORT_COMPILE_COMMANDS=ON

# Layout and names of our own code, over what the Linux and the Windows
# builds compile.
scripts/check-style.sh build/release build/mingw64

# Only those suites and what they run (the simulator, the client): no Qt.
cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTQ735_TSAN=ON \
  -DTQ735_BUILD_GUI=OFF -DTQ735_BUILD_BENCH=OFF
cmake --build build/tsan -j "$jobs" --target tq735_checked_suites
checked_suites build/tsan tsan

# ARM (arm64, armhf): the parts without Qt, built with Debian's cross
# compilers against the sysroot that install-deps.sh arm unpacks, and every
# suite of that build run under qemu-user (the toolchain file makes it the
# build's emulator). Two tests ask what qemu-user does not translate, the
# ioctl TIOCGEXCL and a termios speed above 460800, and that build leaves
# them out (tests/d2xx). Emulated, every test takes several times the
# processor time: half as many run at once, and one that misses a time
# bound once gets a second run. The
# package of each is checked, and its client reads the native simulator.
# A test that hangs under emulation fails after 2 minutes instead of
# holding the run.
# install-deps.sh test above made the sysroots.
for arch in arm64 armhf; do
  cmake -S . -B "build/$arch" -G Ninja -DCMAKE_TOOLCHAIN_FILE="cmake/debian-$arch.cmake" -DCMAKE_BUILD_TYPE=Release
  cmake --build "build/$arch" -j "$jobs"
  ctest --test-dir "build/$arch" --output-on-failure -j "$(( (jobs + 1) / 2 ))" --timeout 120 --repeat until-pass:2
  tests/packaging/cross_package_test.sh "build/$arch" "$arch" "$(sed -n 's/^CMAKE_PROJECT_VERSION:[A-Z]*=//p' "build/$arch/CMakeCache.txt")" \
    build/release/bin/tq735-sim build/release/bin/tq735
done

# Leaving the tests out must still configure.
cmake -S . -B build/no-tests -G Ninja -DTQ735_BUILD_TESTS=OFF >/dev/null
