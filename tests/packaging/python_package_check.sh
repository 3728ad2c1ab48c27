#!/usr/bin/env bash
# Usage: python_package_check.sh PREFIX BOARD SOURCE_DIR
# Checks the tq735 Python package of an installed tree or an unpacked
# package at PREFIX: Debian's Python imports it from there alone and it
# loads PREFIX's libTQ735usb, reaches the simulated BOARD, names its pytest
# plugin as an entry point, and the example bench test passes with the
# plugin that pytest loads by itself, against PREFIX's tq735-sim.
# TQ735_PYTHON_CHECK=off (a sanitizer build's library) checks only that the
# package is there.
set -euo pipefail
prefix=$1
board=$2
source=$3
fail() { echo "FAIL: $*" >&2; exit 1; }
python=/usr/bin/python3
site=$prefix/lib/python3/dist-packages
[ -f "$site/tq735/__init__.py" ] && [ -f "$site/tq735/py.typed" ] || fail "no tq735 package in $site"
[ "${TQ735_PYTHON_CHECK:-}" = off ] && exit 0

# Nothing of the build tree: neither its library nor its sources.
run_python() {
  env -u LD_LIBRARY_PATH -u TQ735USB_LIBRARY -u TQ735_SIM PYTHONPATH="$site" PYTHONDONTWRITEBYTECODE=1 \
      D2XX_USB=off "$@"
}
out=$(cd / && run_python "$python" -c 'import tq735; print(tq735.__file__); print(tq735.library_path())') ||
  fail "import tq735: $out"
[ "$(sed -n 1p <<<"$out")" = "$site/tq735/__init__.py" ] || fail "tq735 came from elsewhere: $out"
[ "$(sed -n 2p <<<"$out")" = "$prefix/lib/libTQ735usb.so.1" ] || fail "tq735 loaded another library: $out"

out=$(cd / && run_python "$python" -c '
import sys, tq735
with tq735.open(sys.argv[1]) as board:
    print(board.info)
    board.set_fan(61, 56)
    print(board.read().fan)' "$board") || fail "tq735 does not reach the board: $out"
grep -q '^TQ-735 simulator' <<<"$out" || fail "tq735 read no information text: $out"
grep -qx 'Switch(on=False, t_on=61, t_off=56)' <<<"$out" || fail "tq735 did not set the fan: $out"

out=$(cd / && run_python "$python" -c '
from importlib.metadata import entry_points
print(" ".join(f"{e.name}={e.value}" for e in entry_points(group="pytest11")))')
grep -qw 'tq735.pytest_plugin=tq735.pytest_plugin' <<<"$out" || fail "no pytest11 entry point: $out"

# The example as a user runs it: no -p, the installed plugin loads itself.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$source/examples/python/test_fan_bench.py" "$work/"
out=$(cd "$work" && run_python TQ735_SIM="$prefix/bin/tq735-sim" "$python" -m pytest -p no:cacheprovider -q \
      test_fan_bench.py 2>&1) || fail "the example bench test: $out"
grep -q '2 passed' <<<"$out" || fail "the example bench test: $out"
