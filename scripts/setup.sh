#!/usr/bin/env bash
# Installs what building and testing need, on a fresh machine too (through
# apt, each package looked up by its exact name first, with sudo where not
# root and sudo runs apt-get here, saying first what and why, all in one
# call; where it cannot, it names everything missing at once and stops), and picks
# the interpreter to build with, "$PY": $PYTHON, else python3. Where pip may
# not install into that interpreter (a distribution's own Python, marked
# externally managed, or one whose site-packages we cannot write), it makes
# the project's own virtual environment .venv/ from it and uses that; once
# made, .venv/ is used whenever PYTHON is not given. quickstart.sh and
# test.sh source this file, then configure with orvane_configure
# (scripts/configure.sh) and run with "$PY".
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

ORVANE_VENV=$PWD/.venv
# Paths relative to the checkout in ccache's keys: a second clone or a
# worktree reuses the objects compiled in the first.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD}

source scripts/setup-system.sh
orvane_require_system

orvane_make_venv() {
  local base=$1
  if orvane_venv_made_from "$base"; then
    return 0
  fi
  if ! orvane_can_make_venv "$base"; then
    echo "setup: $base cannot make a virtual environment (install its venv package, $(orvane_python_package "$base" venv))" >&2
    exit 1
  fi
  echo "setup: pip may not install into $base; making the project's environment .venv/"
  if ! "$base" -m venv --clear "$ORVANE_VENV"; then
    echo "setup: making the project's environment .venv/ with $base failed (its message is above)" >&2
    exit 1
  fi
}

# The survey has checked the interpreter; this picks it, making .venv/ where needed.
orvane_pick_python() {
  local base=${PYTHON:-python3}
  if [ -z "${PYTHON:-}" ] && "$ORVANE_VENV/bin/python" -c '' >/dev/null 2>&1; then
    PY=$ORVANE_VENV/bin/python
    return 0
  fi
  base=$(command -v "$base")
  if [ "$(orvane_python_state "$base")" = managed ]; then
    orvane_make_venv "$base"
    PY=$ORVANE_VENV/bin/python
  else
    PY=$base
  fi
}

orvane_pick_python
if [ "$(orvane_python_state "$PY")" != ready ]; then
  echo "setup: installing what the build and tests need from PyPI into $PY with pip: requirements-dev.txt"
  if ! "$PY" -m pip install -q -r requirements-dev.txt; then
    echo "setup: pip could not install requirements-dev.txt into $PY (its messages are above: check the network or the proxy, then run this again)" >&2
    exit 1
  fi
fi
# cmake and ninja from pip live beside the interpreter.
PATH="$("$PY" -c 'import sysconfig; print(sysconfig.get_path("scripts"))'):$PATH"
export PATH

if ! orvane_has_headers "$PY"; then
  echo "setup: the headers of $PY are missing (install its dev package, $(orvane_python_package "$PY" dev))" >&2
  exit 1
fi
echo "setup: building with $PY (Python $("$PY" -c 'import platform; print(platform.python_version())'))"

source scripts/configure.sh
