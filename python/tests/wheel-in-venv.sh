#!/usr/bin/env bash
# The wheel as a user gets it: built offline by `python3 -m build --no-isolation --wheel`, installed
# into a fresh virtual environment (which sees Debian's numpy, pandas and dask), and tested there from
# a folder outside the checkout. Usage: python/tests/wheel-in-venv.sh [WORK_DIR]
# With ASI_CMAKE_BUILD_DIR set to a configured build folder, the wheel takes its package from there
# (see python/setup.py) instead of compiling the project once more.
set -euo pipefail
source_dir="$(cd "$(dirname "$0")/../.." && pwd)"
work="${1:-$(mktemp -d)}"
python=/usr/bin/python3
[ -x "$python" ] || python=python3
mkdir -p "$work"
rm -rf "$work/dist" "$work/venv" "$source_dir/python/build" "$source_dir/python/asi.egg-info"

"$python" -m build --no-isolation --wheel --outdir "$work/dist" "$source_dir/python"
# CMake builds outside the checkout: no cache is left in it to break a copy or a move of the checkout.
left="$(find "$source_dir/python" -name CMakeCache.txt)"
if [ -n "$left" ]; then
  echo "the wheel's build left a CMake cache in the checkout: $left" >&2
  exit 1
fi
# setuptools' own folders stay out of the checkout too.
rm -rf "$source_dir/python/build" "$source_dir/python/asi.egg-info"

"$python" -m venv --system-site-packages "$work/venv"
"$work/venv/bin/pip" install --no-index --no-deps --quiet "$work"/dist/asi-*.whl
cd "$work"
# The build's throwing test plug-in, where there is a build to take it from.
throwing="${ASI_CMAKE_BUILD_DIR:-}/tests/barhost/libbarhost_throws_int_plugin.so"
[ -f "$throwing" ] && export ASI_TEST_THROWING_PLUGIN="$throwing"
ASI_SOURCE_DIR="$source_dir" "$work/venv/bin/python" -c 'import asi, sys; print("asi", asi.__version__, "from", asi.__file__)'
PYTHONDONTWRITEBYTECODE=1 ASI_SOURCE_DIR="$source_dir" "$work/venv/bin/python" -m pytest -q -p no:cacheprovider -rs "$source_dir/python/tests"
