#!/usr/bin/env bash
# Builds the extension module and runs examples/quickstart.py against it.
set -euo pipefail
cd "$(dirname "$0")/.."

PY=${PYTHON:-python3}
BUILD=${ORVANE_BUILD_DIR:-build/dev}
ORVANE_NO_GTEST=1 bash scripts/setup.sh

cmake -S . -B "$BUILD" -G Ninja -DORVANE_BUILD_TESTS=OFF -DPython_EXECUTABLE="$(command -v "$PY")" >/dev/null
cmake --build "$BUILD" --target orvane
PYTHONPATH="$PWD/$BUILD/python${PYTHONPATH:+:$PYTHONPATH}" "$PY" examples/quickstart.py
