#!/usr/bin/env bash
# Builds the extension module and runs examples/quickstart.py against it.
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD=${ORVANE_BUILD_DIR:-build/dev}
ORVANE_NO_GTEST=1
source scripts/setup.sh

orvane_configure "$BUILD" -DORVANE_BUILD_TESTS=OFF
cmake --build "$BUILD" --target orvane
PYTHONPATH="$PWD/$BUILD/python${PYTHONPATH:+:$PYTHONPATH}" "$PY" examples/quickstart.py
