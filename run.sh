#!/usr/bin/env bash
# Builds the project, starts a simulated TQ-735 board and shows its state.
# Extra arguments go to the client instead of "read", e.g. ./run.sh watch --count 5
set -euo pipefail
cd "$(dirname "$0")"

scripts/install-deps.sh run

# Its own build, without tests, so that it needs no test packages.
build=build/run
if [ ! -f "$build/build.ninja" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTQ735_BUILD_TESTS=OFF -DTQ735_BUILD_BENCH=OFF >/dev/null
fi
cmake --build "$build" --target tq735-sim tq735 >/dev/null

coproc SIM { exec "$build/bin/tq735-sim"; }
trap 'kill "$SIM_PID" 2>/dev/null || true' EXIT
read -r port <&"${SIM[0]}"
echo "Simulated TQ-735 board on $port"

[ $# -gt 0 ] || set -- read
D2XX_PORTS="$port" "$build/bin/tq735" "$@"
