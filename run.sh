#!/usr/bin/env bash
# Builds the project, starts a simulated TQ-735 board and opens the test
# window TQ735Test on it; the simulated board stops when the window closes.
# Without a display (no DISPLAY) the window runs on a virtual X server: Open
# Device and Read are clicked by their names through the window driver
# (tests/harness/window_driver), a screenshot is saved, and its path is
# printed on the last line.
# ./run.sh monitor opens the live monitor instead, on a board that heats up
# thirty times as fast as a real one with every output switched on; without
# a display its screenshot is taken after 20 seconds of polling.
# With other arguments the client runs instead of the window, e.g.
# ./run.sh read or ./run.sh watch --count 5.
set -euo pipefail
cd "$(dirname "$0")"

scripts/install-deps.sh run

# Its own build, without tests, so that it needs no test packages. Configured
# every time, so that a build made before a part was added picks it up.
build=build/run
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTQ735_BUILD_TESTS=OFF -DTQ735_BUILD_BENCH=OFF >/dev/null
mode=window
if [ "${1:-}" = monitor ]; then
  mode=monitor
  shift
elif [ $# -gt 0 ]; then
  mode=client
fi
case $mode in
  window)  cmake --build "$build" --target tq735-sim TQ735Test tq735windowdriver >/dev/null ;;
  monitor) cmake --build "$build" --target tq735-sim tq735 tq735-monitor >/dev/null ;;
  client)  cmake --build "$build" --target tq735-sim tq735 >/dev/null ;;
esac

pids=()
scratch=""
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  [ -z "$scratch" ] || rm -rf "$scratch"
}
trap cleanup EXIT
sim_options=()
[ $mode = monitor ] && sim_options=(--time-scale 30)
coproc SIM { exec "$build/bin/tq735-sim" "${sim_options[@]}"; }
pids+=("$SIM_PID")
read -r port <&"${SIM[0]}"
echo "Simulated TQ-735 board on $port"
export D2XX_PORTS="$port"

if [ $mode = client ]; then
  "$build/bin/tq735" "$@"
  exit
fi
if [ $mode = monitor ]; then
  "$build/bin/tq735" set-outs OUT1,OUT2,OUT3,OUT4,OUT5,OUT6,ENABLE
  # Five polls a second, so that the chart shows the quick rise as a curve.
  program=(tq735-monitor --interval 0.2) title='TQ-735 Monitor'
else
  program=(TQ735Test) title='TQ-735 Test'
fi
program[0]=$build/bin/${program[0]}

if [ -n "${DISPLAY:-}" ]; then
  "${program[@]}"
  exit
fi

scratch=$(mktemp -d)
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$scratch/display" 2>/dev/null &
pids+=("$!")
for _ in $(seq 100); do [ -s "$scratch/display" ] && break; sleep 0.1; done
[ -s "$scratch/display" ] || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(cat "$scratch/display")" QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$scratch"

if [ $mode = window ]; then
  # Open Device, then Read; Exit once the screenshot is taken. What the
  # driver prints goes to a file of its own.
  printf '%s\n' 'click Button1' 'click Button3' 'show StatusBar1' "await $scratch/shot-taken" 'click Button5' \
    >"$scratch/steps"
  QT_PLUGIN_PATH="$PWD/$build/plugins" QT_QPA_GENERIC_PLUGINS="tq735windowdriver:$scratch/steps" \
    "${program[@]}" >"$scratch/shown" &
else
  "${program[@]}" &
fi
pids+=("$!")
window=$(timeout 20 xdotool search --sync --onlyvisible --name "^$title\$" | head -n 1)
[ -n "$window" ] || { echo "the window did not open" >&2; exit 1; }
mkdir -p "$build/screenshots"

if [ $mode = monitor ]; then
  sleep 20
  shot="$PWD/$build/screenshots/monitor.png"
  import -window "$window" "$shot"
  echo "$shot"
  exit
fi

# The driver starts once the window is active; with no window manager to
# give it the input focus, the script does. It shows the status bar's
# message once Read is done.
xdotool windowfocus --sync "$window"
for _ in $(seq 200); do grep -q '^StatusBar1=' "$scratch/shown" 2>/dev/null && break; sleep 0.1; done
grep -q '^StatusBar1=' "$scratch/shown" || { echo "the window driver did not click" >&2; exit 1; }
grep -E '^(box|error)=' "$scratch/shown" >&2 || true
sleep 1
shot="$PWD/$build/screenshots/window.png"
import -window "$window" "$shot"
touch "$scratch/shot-taken"
for _ in $(seq 100); do kill -0 "${pids[-1]}" 2>/dev/null || break; sleep 0.1; done
echo "$shot"
