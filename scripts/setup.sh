#!/usr/bin/env bash
# Installs what building and testing need, on a fresh machine too (through
# apt, with sudo where not root, saying first what and why), and picks
# the interpreter to build with, "$PY": $PYTHON, else python3. Where pip may
# not install into that interpreter (a distribution's own Python, marked
# externally managed, or one whose site-packages we cannot write), it makes
# the project's own virtual environment .venv/ from it and uses that; once
# made, .venv/ is used whenever PYTHON is not given. quickstart.sh and
# test.sh source this file, then configure with orvane_configure and run
# with "$PY".
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

ORVANE_VENV=$PWD/.venv
# Paths relative to the checkout in ccache's keys: a second clone or a
# worktree reuses the objects compiled in the first.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD}

source scripts/setup-system.sh
orvane_require_cxx

# Prints "ready", "installable" or "managed" for the interpreter $1.
orvane_python_state() {
  "$1" - <<'EOF'
import importlib.util, os, shutil, sys, sysconfig
scripts = sysconfig.get_path("scripts")
tools = all(os.access(os.path.join(scripts, t), os.X_OK) or shutil.which(t) for t in ("cmake", "ninja"))
modules = all(importlib.util.find_spec(m) for m in ("nanobind", "numpy", "pytest", "scikit_build_core"))
in_venv = sys.prefix != sys.base_prefix
managed = os.path.isfile(os.path.join(sysconfig.get_path("stdlib"), "EXTERNALLY-MANAGED"))
writable = all(os.access(sysconfig.get_path(p), os.W_OK) for p in ("purelib", "platlib"))
if tools and modules:
    print("ready")
elif importlib.util.find_spec("pip") and (in_venv or (not managed and writable)):
    print("installable")
else:
    print("managed")
EOF
}

# The interpreter's base installation and version: which Python a venv was made from.
orvane_python_identity() {
  "$1" -c 'import sys; print(sys.base_prefix, sys.version.split()[0])'
}

# Installs the Debian/Ubuntu package of interpreter $1 with suffix $2 (venv,
# dev), saying why: $3.
orvane_apt_python_package() {
  local version
  version=$("$1" -c 'import sys; print("%d.%d" % sys.version_info[:2])')
  orvane_apt_install "$3" "python$version-$2"
}

orvane_make_venv() {
  local base=$1
  if [ -x "$ORVANE_VENV/bin/python" ] \
     && [ "$(orvane_python_identity "$ORVANE_VENV/bin/python" 2>/dev/null)" = "$(orvane_python_identity "$base")" ]; then
    return 0
  fi
  if ! "$base" -c 'import ensurepip, venv' >/dev/null 2>&1; then
    # Debian and Ubuntu ship venv's pip bootstrap separately.
    orvane_apt_python_package "$base" venv "$base cannot make a virtual environment"
    if ! "$base" -c 'import ensurepip, venv' >/dev/null 2>&1; then
      echo "setup: $base cannot make a virtual environment (install its venv package, e.g. python3-venv)" >&2
      exit 1
    fi
  fi
  echo "setup: pip may not install into $base; making the project's environment .venv/"
  "$base" -m venv --clear "$ORVANE_VENV"
}

orvane_pick_python() {
  local base=${PYTHON:-python3} state
  if [ -z "${PYTHON:-}" ] && "$ORVANE_VENV/bin/python" -c '' >/dev/null 2>&1; then
    PY=$ORVANE_VENV/bin/python
    return 0
  fi
  if ! command -v "$base" >/dev/null; then
    echo "setup: no Python interpreter '$base' (name one with PYTHON=...)" >&2
    exit 1
  fi
  base=$(command -v "$base")
  if ! "$base" -c 'import sys; sys.exit(sys.version_info < (3, 11))'; then
    echo "setup: $base is older than Python 3.11, the oldest the module builds for" >&2
    exit 1
  fi
  state=$(orvane_python_state "$base")
  if [ "$state" = managed ]; then
    orvane_make_venv "$base"
    PY=$ORVANE_VENV/bin/python
  else
    PY=$base
  fi
}

orvane_pick_python
if [ "$(orvane_python_state "$PY")" != ready ]; then
  "$PY" -m pip install -q -r requirements-dev.txt
fi
# cmake and ninja from pip live beside the interpreter.
PATH="$("$PY" -c 'import sysconfig; print(sysconfig.get_path("scripts"))'):$PATH"
export PATH

orvane_has_headers() {
  "$PY" -c 'import os, sys, sysconfig; sys.exit(not os.path.isfile(os.path.join(sysconfig.get_paths()["include"], "Python.h")))'
}
if ! orvane_has_headers; then
  orvane_apt_python_package "$PY" dev "the headers of $PY are missing"
  if ! orvane_has_headers; then
    echo "setup: the headers of $PY are missing (install its dev package, e.g. python3-dev)" >&2
    exit 1
  fi
fi

orvane_needs_gtest() {
  [ "${ORVANE_NO_GTEST:-0}" != 1 ] && [ ! -e /usr/include/gtest/gtest.h ]
}
if orvane_needs_gtest; then
  orvane_apt_install "GoogleTest is missing (the C++ tests need it)" libgtest-dev
  if orvane_needs_gtest; then
    echo "setup: the GoogleTest headers are missing (install libgtest-dev)" >&2
    exit 1
  fi
fi
# Only speeds builds up: its absence is not fatal.
if ! command -v ccache >/dev/null; then
  orvane_apt_install "ccache is missing (it speeds rebuilds up)" ccache
fi
echo "setup: building with $PY (Python $("$PY" -c 'import platform; print(platform.python_version())'))"

# Configures build dir $1 for "$PY" (further arguments go to CMake). A build
# dir configured for another interpreter, or another NumPy, is configured
# anew and its modules removed, so that none is loaded by the wrong Python.
orvane_configure() {
  local build=$1 id
  shift
  id=$("$PY" -c 'import sys, numpy; print(sys.executable, sys.version.split()[0], "numpy", numpy.__version__)')
  if [ -e "$build/CMakeCache.txt" ] && [ "$(cat "$build/interpreter" 2>/dev/null)" != "$id" ]; then
    if [ -e "$build/interpreter" ]; then
      echo "setup: $build was configured for another interpreter; configuring it for $PY"
    else
      echo "setup: $build does not record its interpreter; configuring it for $PY"
    fi
    rm -f "$build/CMakeCache.txt" "$build"/python/*.so
  fi
  cmake -S . -B "$build" -G Ninja -DPython_EXECUTABLE="$PY" "$@" >/dev/null
  echo "$id" >"$build/interpreter"
}
