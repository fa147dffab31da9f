#!/usr/bin/env bash
# Builds once (the core is compiled once and linked into both the C++ test
# binary and the extension module) and runs the C++ and Python suites.
set -euo pipefail
cd "$(dirname "$0")/.."

PY=${PYTHON:-python3}
BUILD=${ORVANE_BUILD_DIR:-build/dev}
bash scripts/setup.sh

cmake -S . -B "$BUILD" -G Ninja -DORVANE_BUILD_TESTS=ON -DPython_EXECUTABLE="$(command -v "$PY")" >/dev/null
cmake --build "$BUILD"
ctest --test-dir "$BUILD" --output-on-failure
# CTest counts the GoogleTest binary as one test: show the binary's own count.
grep -hE '^\[  (PASSED|FAILED)  \]' "$BUILD/Testing/Temporary/LastTest.log" || true
PYTHONPATH="$PWD/$BUILD/python${PYTHONPATH:+:$PYTHONPATH}" "$PY" -m pytest tests/python -q -p no:cacheprovider "$@"
