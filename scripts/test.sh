#!/usr/bin/env bash
# Builds once (the core is compiled once and linked into both the C++ test
# binary and the extension module) and runs the C++ and Python suites.
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD=${ORVANE_BUILD_DIR:-build/dev}
source scripts/setup.sh

orvane_configure "$BUILD" -DORVANE_BUILD_TESTS=ON
cmake --build "$BUILD"
ctest --test-dir "$BUILD" --output-on-failure
# CTest counts the GoogleTest binary as one test: show the binary's own count.
grep -hE '^\[  (PASSED|FAILED)  \]' "$BUILD/Testing/Temporary/LastTest.log" || true
PYTHONPATH="$PWD/$BUILD/python${PYTHONPATH:+:$PYTHONPATH}" "$PY" -m pytest tests/python -q -p no:cacheprovider "$@"

# In CI (or with ORVANE_CHECK_SYSTEM_PYTHON=1): the quickstart on a fresh clone
# with the distribution's own python3, as a newcomer runs it.
case "${ORVANE_CHECK_SYSTEM_PYTHON:-${CI:-}}" in
  1 | true) bash scripts/check-system-python.sh ;;
esac
