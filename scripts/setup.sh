#!/usr/bin/env bash
# Installs what building and testing need, on a fresh machine too.
set -euo pipefail
cd "$(dirname "$0")/.."

PY=${PYTHON:-python3}
if ! "$PY" -c "import nanobind, numpy, pytest, scikit_build_core" >/dev/null 2>&1 \
   || ! command -v cmake >/dev/null || ! command -v ninja >/dev/null; then
  "$PY" -m pip install -q -r requirements-dev.txt
fi

need_apt=()
if [ "${ORVANE_NO_GTEST:-0}" != 1 ] && [ ! -e /usr/include/gtest/gtest.h ]; then need_apt+=(libgtest-dev); fi
if ! command -v ccache >/dev/null; then need_apt+=(ccache); fi
if [ ${#need_apt[@]} -gt 0 ] && command -v apt-get >/dev/null; then
  SUDO=""
  [ "$(id -u)" = 0 ] || SUDO="sudo"
  $SUDO apt-get update -qq || true
  # ccache only speeds builds up; GoogleTest is required
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${need_apt[@]}" >/dev/null \
    || $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq libgtest-dev >/dev/null \
    || true
fi
if [ "${ORVANE_NO_GTEST:-0}" != 1 ] && [ ! -e /usr/include/gtest/gtest.h ]; then
  echo "GoogleTest headers are missing (install libgtest-dev)" >&2
  exit 1
fi
