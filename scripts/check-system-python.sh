#!/usr/bin/env bash
# The quickstart as a newcomer on a stock Debian or Ubuntu runs it: a fresh
# clone of this checkout's HEAD (uncommitted changes are not in it), an
# emptied environment (HOME, PATH=/usr/bin:/bin, the locale), and the
# distribution's python3, which pip may not install into.
# Skipped where /usr/bin/python3 is missing or not externally managed. Bounded
# by ORVANE_CHECK_TIMEOUT seconds (default 1500); the log is shown on failure.
set -euo pipefail
cd "$(dirname "$0")/.."

SYSTEM_PY=/usr/bin/python3
LIMIT=${ORVANE_CHECK_TIMEOUT:-1500}
if [ ! -x "$SYSTEM_PY" ]; then
  echo "check-system-python: skipped, no $SYSTEM_PY"
  exit 0
fi
if ! "$SYSTEM_PY" -c 'import os, sys, sysconfig
sys.exit(not os.path.isfile(os.path.join(sysconfig.get_path("stdlib"), "EXTERNALLY-MANAGED")))'; then
  echo "check-system-python: skipped, $SYSTEM_PY is not externally managed"
  exit 0
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/orvane-system-python.XXXXXX")
trap 'rm -rf "$work"' EXIT
git clone -q "$PWD" "$work/orvane"
version=$("$SYSTEM_PY" -c 'import platform; print(platform.python_version())')
echo "check-system-python: quickstart on a fresh clone with $SYSTEM_PY ($version, externally managed)..."
start=$SECONDS
rc=0
# Of the caller's environment only the build parallelism and the locale are
# kept: ccache's keys include the locale, and with it the clone reuses the
# objects compiled here.
kept=()
for name in CMAKE_BUILD_PARALLEL_LEVEL LANG LC_ALL LC_CTYPE LC_MESSAGES; do
  if [ -n "${!name:-}" ]; then kept+=("$name=${!name}"); fi
done
# timeout signals the whole process group; no input can be waited for.
timeout --kill-after=30 "$LIMIT" env -i HOME="$HOME" PATH=/usr/bin:/bin "${kept[@]}" \
  bash "$work/orvane/scripts/quickstart.sh" </dev/null >"$work/log" 2>&1 || rc=$?
elapsed=$((SECONDS - start))
if [ "$rc" = 0 ]; then
  grep '^setup: ' "$work/log" | sed 's/^/check-system-python: /'
  echo "check-system-python: passed in ${elapsed}s"
  exit 0
fi
tail -n 60 "$work/log" >&2
if [ "$rc" = 124 ] || [ "$rc" = 137 ]; then
  echo "check-system-python: FAILED, stopped after ${LIMIT}s" >&2
else
  echo "check-system-python: FAILED (exit $rc) after ${elapsed}s; the log's end is above" >&2
fi
exit 1
