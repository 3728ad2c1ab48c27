#!/usr/bin/env bash
# Usage: pip_install_test.sh SOURCE_DIR VERSION
# The Python package the way pip users get it, offline, with Debian's
# setuptools: pip install ./python into a fresh venv, which gives the
# project's version and the pytest plugin and is removed by pip uninstall;
# then a wheel built by python3 -m build, installed into another venv,
# passes the package's own tests against the simulator (TQ735USB_LIBRARY,
# TQ735_SIM and TQ735_CLIENT name the build's).
set -euo pipefail
source=$1
version=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# A copy, so that the builds leave nothing in the checkout; the project's
# CMakeLists.txt beside it gives the version.
mkdir "$work/src"
cp "$source/CMakeLists.txt" "$work/src/"
cp -r "$source/python" "$work/src/python"
rm -rf "$work/src/python/build" "$work/src/python/"*.egg-info

export PIP_NO_INDEX=1 PIP_DISABLE_PIP_VERSION_CHECK=1 PYTHONDONTWRITEBYTECODE=1
# The installed package, not the checkout's.
in_venv() { (cd "$work" && env -u PYTHONPATH "$@"); }

/usr/bin/python3 -m venv --system-site-packages "$work/venv"
in_venv "$work/venv/bin/pip" install --no-build-isolation "$work/src/python" >"$work/pip.log" 2>&1 ||
  { cat "$work/pip.log"; fail "pip install ./python"; }
out=$(in_venv "$work/venv/bin/python" -c '
import tq735
from importlib.metadata import entry_points, version
print(tq735.__file__)
print(tq735.__version__, version("tq735"))
print([e.value for e in entry_points(group="pytest11") if e.name == "tq735.pytest_plugin"])')
site=$("$work/venv/bin/python" -c 'import sysconfig; print(sysconfig.get_paths()["purelib"])')
[ "$(sed -n 1p <<<"$out")" = "$site/tq735/__init__.py" ] || fail "tq735 came from elsewhere: $out"
[ "$(sed -n 2p <<<"$out")" = "$version $version" ] || fail "not version $version: $out"
[ "$(sed -n 3p <<<"$out")" = "['tq735.pytest_plugin']" ] || fail "no pytest plugin: $out"

in_venv "$work/venv/bin/pip" uninstall -y tq735 >"$work/uninstall.log" 2>&1 ||
  { cat "$work/uninstall.log"; fail "pip uninstall tq735"; }
[ ! -e "$site/tq735" ] || fail "pip uninstall left $site/tq735"
ls "$site" | grep -q '^tq735' && fail "pip uninstall left $(ls "$site" | grep '^tq735')"
in_venv "$work/venv/bin/python" -c 'import tq735' 2>/dev/null && fail "tq735 still imports"

(cd "$work/src" && /usr/bin/python3 -m build --no-isolation --outdir "$work/dist" python) \
  >"$work/build.log" 2>&1 || { cat "$work/build.log"; fail "python3 -m build"; }
wheel=$work/dist/tq735-$version-py3-none-any.whl
[ -f "$wheel" ] || fail "no $(basename "$wheel"): $(ls "$work/dist")"
[ -f "$work/dist/tq735-$version.tar.gz" ] || fail "no sdist: $(ls "$work/dist")"
contents=$(/usr/bin/python3 -m zipfile -l "$wheel")
for file in tq735/__init__.py tq735/_version.py tq735/py.typed "tq735-$version.dist-info/RECORD" \
            "tq735-$version.dist-info/entry_points.txt"; do
  grep -q " *$file " <<<"$contents" || grep -q "^$file " <<<"$contents" ||
    fail "the wheel lacks $file: $contents"
done

/usr/bin/python3 -m venv --system-site-packages "$work/wheel-venv"
in_venv "$work/wheel-venv/bin/pip" install "$wheel" >"$work/wheel.log" 2>&1 ||
  { cat "$work/wheel.log"; fail "pip install the wheel"; }
wheel_site=$("$work/wheel-venv/bin/python" -c 'import sysconfig; print(sysconfig.get_paths()["purelib"])')
from_wheel=$(in_venv "$work/wheel-venv/bin/python" -c 'import tq735; print(tq735.__file__, tq735.__version__)')
[ "$from_wheel" = "$wheel_site/tq735/__init__.py $version" ] || fail "tq735 is not the wheel's: $from_wheel"
# The tests with the examples beside them, as in the checkout; mypy checks
# the sources in the checkout's own test: beside a venv's site-packages it
# would check every package there.
cp -r "$source/examples" "$work/src/examples"
in_venv "$work/wheel-venv/bin/python" -m pytest -p no:cacheprovider -q -rfEs \
  --basetemp="$work/pytest" "$work/src/python/tests" \
  -k "not test_mypy_strict" ||
  fail "the package's tests with the wheel installed"
echo "pip ok"
