#!/usr/bin/env bash
# Times a first build on one core without ccache, as a new checkout meets it:
# the module (what quickstart.sh builds), then the test binaries that
# test.sh adds. Usage: bash bench/first_build.sh CORE [BUILD_DIR]
# BUILD_DIR (default /tmp/orvane-first-build-CORE) is removed first. Prints
# wall and CPU seconds of each step; CPU seconds move less when others share
# the core.
set -euo pipefail
core=${1:?usage: bash bench/first_build.sh CORE [BUILD_DIR]}
dir=${2:-/tmp/orvane-first-build-$core}
export CCACHE_DISABLE=1 CMAKE_BUILD_PARALLEL_LEVEL=1
source "$(dirname "$0")/../scripts/setup.sh"

rm -rf "$dir"
orvane_configure "$dir" -DORVANE_BUILD_TESTS=ON

step() {
  local name=$1 times=$dir/time-$RANDOM
  shift
  /usr/bin/time -f '%e %U %S' -o "$times" taskset -c "$core" "$@" >"$dir/build.log" 2>&1 ||
    { echo "$name: the build failed (see $dir/build.log)" >&2; exit 1; }
  read -r wall user sys <"$times"
  printf '%s: %.0f s wall, %.0f s CPU (core %s)\n' "$name" "$wall" "$(awk "BEGIN{print $user + $sys}")" "$core"
}

step module cmake --build "$dir" --target orvane
step "test binaries" cmake --build "$dir"
