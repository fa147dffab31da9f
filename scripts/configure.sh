# Configures a build dir with CMake for this run's interpreter, "$PY", and
# compiler, CXX where set, else the one CMake takes for a new build dir.
# Sourced (by setup.sh, after orvane_require_system has picked the compiler,
# and by the tests); defines functions only, and uses orvane_path_cxx and
# orvane_is_launcher from setup-system.sh.

# The compiler command in $1 (CXX's words: launchers, the compiler, its
# flags) as a line that is the same for two commands running the same
# programs: each program up to the compiler stands as the file it runs, so
# that c++ and g++ leading to one g++ are one compiler, except where that
# file is a launcher the name stands in for (/usr/lib/ccache/g++ runs
# ccache, which runs the g++ that its name says). A program that is not
# found stands as it is written.
orvane_compiler_identity() {
  local words word path real compiler=0 out=()
  read -ra words <<<"$1"
  for word in "${words[@]}"; do
    if [ "$compiler" = 1 ] || [[ $word == -* ]]; then
      out+=("$word")
      continue
    fi
    path=$(type -P "$word") || path=$word
    real=$(readlink -f "$path") || real=$path
    if orvane_is_launcher "$real" && ! orvane_is_launcher "$word"; then real=$path; fi
    out+=("$real")
    orvane_is_launcher "$word" || compiler=1
  done
  echo "${out[*]}"
}

# The compiler command build dir $1 was configured with, as CMake keeps it
# (CXX's first word found on PATH, the words after it as given); nothing
# where its cache names none.
orvane_cached_compiler() {
  local line compiler="" args=""
  while IFS= read -r line; do
    case $line in
      CMAKE_CXX_COMPILER:*=*) compiler=${line#*=} ;;
      CMAKE_CXX_COMPILER_ARG1:*=*) args=${line#*=} ;;
    esac
  done <"$1/CMakeCache.txt"
  if [ -n "$compiler" ]; then echo "$compiler${args:+ ${args# }}"; fi
}

# Why build dir $1, configured before, must be configured anew for the
# interpreter identified by $2 and this run's compiler: a line each, none
# where it may be kept. CMake takes a compiler on a build dir's first
# configure only, so a build dir whose compiler is not the one CXX names, or
# with CXX unset the one a new build dir takes, is configured anew.
orvane_configure_anew_why() {
  local build=$1 id=$2 cached wanted
  if [ ! -e "$build/interpreter" ]; then
    echo "$build does not record its interpreter; configuring it for $PY"
  elif [ "$(cat "$build/interpreter")" != "$id" ]; then
    echo "$build was configured for another interpreter; configuring it for $PY"
  fi
  cached=$(orvane_cached_compiler "$build")
  if [ -n "${CXX:-}" ]; then wanted=$CXX; else wanted=$(orvane_path_cxx); fi
  if [ -z "$cached" ] || [ -z "$wanted" ] \
     || [ "$(orvane_compiler_identity "$cached")" = "$(orvane_compiler_identity "$wanted")" ]; then
    return 0
  fi
  if [ -n "${CXX:-}" ]; then
    echo "$build was configured with the compiler $cached; configuring it with CXX=$CXX"
  else
    echo "$build was configured with the compiler $cached; configuring it with $wanted, which CMake takes where CXX is not set"
  fi
}

# Configures build dir $1 for "$PY" (further arguments go to CMake). A build
# dir configured for another interpreter, another NumPy or another compiler
# is configured anew (its cache cleared, so that CMake takes the compiler)
# and its modules removed, so that none is loaded by the wrong Python or
# tested for the wrong compiler.
orvane_configure() {
  local build=$1 id why line
  shift
  id=$("$PY" -c 'import sys, numpy; print(sys.executable, sys.version.split()[0], "numpy", numpy.__version__)')
  if [ -e "$build/CMakeCache.txt" ]; then
    why=$(orvane_configure_anew_why "$build" "$id")
    if [ -n "$why" ]; then
      while IFS= read -r line; do echo "setup: $line"; done <<<"$why"
      rm -f "$build/CMakeCache.txt" "$build"/python/*.so
    fi
  fi
  if ! cmake -S . -B "$build" -G Ninja -DPython_EXECUTABLE="$PY" "$@" >/dev/null; then
    echo "setup: configuring $build with CMake failed (its messages are above)" >&2
    exit 1
  fi
  echo "$id" >"$build/interpreter"
}
