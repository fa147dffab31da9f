#!/usr/bin/env bash
# Makes bench/.peers, the benchmarks' own virtual environment, in one go: the
# Python the module was built for (the one build/dev records, else $PYTHON or
# python3), with the build's requirements (so that it can configure the
# benchmark build too) and the peers the comparisons time against. Run it
# again to bring the peers up to date. The tests never need any of it.
set -euo pipefail
cd "$(dirname "$0")/.."

PEERS=bench/.peers
PACKAGES=(numpy scipy financepy TA-Lib arch holidays mpmath)

base=${PYTHON:-}
if [ -z "$base" ] && [ -f build/dev/interpreter ]; then
  # an extension module loads only into the Python it was built for
  base=$(cut -d' ' -f1 build/dev/interpreter)
fi
base=${base:-python3}
if ! command -v "$base" >/dev/null; then
  echo "make-peers: no Python interpreter '$base' (run bash scripts/quickstart.sh first, or name one with PYTHON=...)" >&2
  exit 1
fi

if [ ! -x "$PEERS/bin/python" ]; then
  echo "make-peers: making $PEERS from $base"
  if ! "$base" -m venv "$PEERS"; then
    echo "make-peers: $base could not make $PEERS (its message is above)" >&2
    exit 1
  fi
fi
echo "make-peers: installing into $PEERS with pip: requirements-dev.txt and ${PACKAGES[*]}"
if ! "$PEERS/bin/python" -m pip install -q --upgrade -r requirements-dev.txt "${PACKAGES[@]}"; then
  echo "make-peers: pip could not install them into $PEERS (its messages are above)" >&2
  exit 1
fi
"$PEERS/bin/python" - "${PACKAGES[@]}" <<'EOF'
import platform, sys
from importlib.metadata import version
print("make-peers: Python", platform.python_version() + ";", ", ".join(f"{p} {version(p)}" for p in sys.argv[1:]))
EOF
echo "make-peers: run a comparison as $PEERS/bin/python bench/NAME.py --build build/dev (bench/README.md lists them)"
