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
  ctest --test-dir "$dir" --output-on-failure -j "$jobs"
}

# The suites of libftd2xx and of the device library end to end; under
# ThreadSanitizer the device library's own suite too.
memcheck_suites=(d2xx_parts_test d2xx_link_test e2e_tests)
tsan_suites=(devicelib_tests "${memcheck_suites[@]}")

# run_each DIR SUITES [COMMAND...]: runs each suite named in the array SUITES
# of build DIR, under COMMAND if one is given.
run_each() {
  local dir=$1; local -n suites=$2; shift 2
  for suite in "${suites[@]}"; do
    echo "== $dir/bin/$suite"
    "$@" "$dir/bin/$suite" --gtest_brief=1
  done
}

# Under valgrind and ThreadSanitizer the fault campaign runs small.
small_campaign=20

run_suite build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo
# Any memory error, or memory of ours lost for good, fails the run. The
# simulators the suites start are other programs and run outside valgrind.
TQ735_CAMPAIGN_COMMANDS=$small_campaign run_each build/release memcheck_suites \
  valgrind --quiet --error-exitcode=1 --leak-check=full \
  --show-leak-kinds=definite --errors-for-leak-kinds=definite

ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  run_suite build/sanitize -DCMAKE_BUILD_TYPE=Debug -DTQ735_SANITIZE=ON -DTQ735_BUILD_BENCH=OFF

# Windows: the 32-bit DLL is read, the 64-bit builds run under wine. Wine
# makes its prefix inside the build folder; its first start is the slow part.
# Release: debug information would only make these builds slower.
run_suite build/mingw32 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-i686.cmake -DCMAKE_BUILD_TYPE=Release \
  -DTQ735_BUILD_TOOLS=OFF
# The 64-bit programs also meet the Linux simulator of build/release.
run_suite build/mingw64 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_CROSSCOMPILING_EMULATOR="$(command -v wine64 || echo /usr/lib/wine/wine64)" \
  -DTQ735_HOST_SIM="$PWD/build/release/bin/tq735-sim"

# Only those suites and what they run (the simulator, the client): no Qt.
cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTQ735_TSAN=ON \
  -DTQ735_BUILD_GUI=OFF -DTQ735_BUILD_BENCH=OFF
cmake --build build/tsan -j "$jobs" --target "${tsan_suites[@]}"
TSAN_OPTIONS=halt_on_error=1 TQ735_CAMPAIGN_COMMANDS=$small_campaign \
  run_each build/tsan tsan_suites

# Leaving the tests out must still configure.
cmake -S . -B build/no-tests -G Ninja -DTQ735_BUILD_TESTS=OFF >/dev/null
