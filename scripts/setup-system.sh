# What setup.sh takes from the system: a C++20 compiler, a Python interpreter
# with its venv and dev packages, GoogleTest and ccache, through apt. Sourced
# (by setup.sh, and by the tests, which call orvane_require_system with stubs
# for apt-get and sudo); defines functions only, and the lists they fill.
# ORVANE_VENV, the project's environment, is set by the caller.

# What the survey found missing: the apt package, why, and 1 where the build
# goes on without it; what apt cannot mend (a line each, said as it is); and
# the other ways out of a missing package (a line each, said after the apt line).
orvane_wanted=()
orvane_wanted_why=()
orvane_wanted_optional=()
orvane_faults=()
orvane_other_ways=()

# Whether $1 is one of the arguments after it.
orvane_among() {
  local item=$1 other
  shift
  for other; do
    if [ "$other" = "$item" ]; then return 0; fi
  done
  return 1
}

# A package wanted twice (ccache, as CXX's launcher and for rebuilds) is
# listed once, with the first reason: the one that makes it required.
orvane_want() {
  if orvane_among "$1" "${orvane_wanted[@]}"; then return 0; fi
  orvane_wanted+=("$1")
  orvane_wanted_why+=("$2")
  orvane_wanted_optional+=("${3:-0}")
}

orvane_fault() {
  orvane_faults+=("$1")
}

orvane_other_way() {
  orvane_among "$1" "${orvane_other_ways[@]}" || orvane_other_ways+=("$1")
}

# The compiler CMake picks for a new build dir where CXX is not set: the first
# of c++, g++, clang++ on PATH, in the order CMake tries them (its rarer
# names, CC, icpx, icx, ..., are left out). Prints nothing where there is none.
orvane_path_cxx() {
  command -v c++ || command -v g++ || command -v clang++ || true
}

# Whether compiler $1 (a command, split into words) builds a C++20 program:
# the language and its library, linked, as CMake's own check links one.
orvane_cxx_is_cxx20() {
  local out status
  out=$(mktemp "${TMPDIR:-/tmp}/orvane-cxx.XXXXXX")
  # unquoted: CXX may carry flags after the compiler, as CMake reads it
  $1 -std=c++20 -x c++ - -o "$out" >/dev/null 2>&1 <<'EOF' && status=0 || status=1
#include <concepts>
#include <span>
template <std::integral T>
constexpr T first(std::span<const T> values) { return values[0]; }
int main() {
  constexpr int zero[] = {0};
  return first(std::span<const int>(zero));
}
EOF
  rm -f "$out"
  return "$status"
}

# Whether command $1 of CXX runs: a file with execute permission, on PATH
# where it is a bare name.
orvane_runs() {
  local path
  path=$(type -P "$1") && [ -f "$path" ] && [ -x "$path" ]
}

# Compiler launchers: the word after one in CXX is the compiler.
orvane_is_launcher() {
  case ${1##*/} in
    ccache | sccache | distcc | icecc) return 0 ;;
    *) return 1 ;;
  esac
}

# The apt package that brings command $1 of CXX (clang++ comes with clang,
# c++ with g++); fails for a path, the user's own, and for a name apt lacks.
orvane_apt_package_of() {
  case $1 in
    clang++) echo clang ;;
    clang++-[0-9]*) echo "clang-${1#clang++-}" ;;
    c++ | g++ | g++-[0-9]*) echo "${1/#c++/g++}" ;;
    ccache | sccache | distcc | icecc) echo "$1" ;;
    *) return 1 ;;
  esac
}

# Names command $1 of CXX, which apt does not bring, as a fault: why it does
# not run, and what tells more.
orvane_cxx_command_fault() {
  local path=$1 fault="is not found" detail
  case $1 in
    */*) ;;
    *) path=$(type -P "$1") || path="" ;;
  esac
  if [ -d "$path" ]; then
    fault="exists but is not executable" detail="a directory"
  elif [ -e "$path" ]; then
    fault="exists but is not executable" detail="a file without execute permission"
  elif [ -n "$path" ]; then
    detail="no such file"
  else
    detail="install it"
  fi
  orvane_fault "CXX=$CXX: $1 $fault ($detail; or name a C++20 compiler that is there, or unset CXX)"
}

# CMake takes CXX over any compiler installed here. Each of its commands that
# does not run (its launchers, ccache and the like, and the compiler after
# them; flags are skipped) is wanted from apt where apt brings it, else named
# as a fault; where all run, CXX must build C++20.
orvane_survey_named_cxx() {
  local word words package all_run=1
  read -ra words <<<"$CXX"
  for word in "${words[@]}"; do
    case $word in -*) continue ;; esac
    if ! orvane_runs "$word"; then
      all_run=0
      if package=$(orvane_apt_package_of "$word"); then
        orvane_want "$package" "$word is not found (CXX=$CXX)"
        orvane_other_way "or name a C++20 compiler that is there with CXX=..., or unset CXX"
      else
        orvane_cxx_command_fault "$word"
      fi
    fi
    orvane_is_launcher "$word" || break
  done
  if [ "$all_run" = 1 ] && ! orvane_cxx_is_cxx20 "$CXX"; then
    orvane_fault "CXX=$CXX does not build C++20 (name a compiler that does, e.g. g++ 10 or later, or unset CXX)"
  fi
}

# Where CXX is not set and the compiler CMake would pick does not build C++20,
# the first g++ or clang++ on PATH that does becomes CXX (an old c++ may stand
# before an installed g++); where none does, g++ is wanted.
orvane_survey_cxx() {
  local cxx name other
  if [ -n "${CXX:-}" ]; then
    orvane_survey_named_cxx
    return 0
  fi
  cxx=$(orvane_path_cxx)
  if [ -n "$cxx" ] && orvane_cxx_is_cxx20 "$cxx"; then
    return 0
  fi
  for name in g++ clang++; do
    other=$(command -v "$name") || continue
    if [ "$other" != "$cxx" ] && orvane_cxx_is_cxx20 "$other"; then
      echo "setup: compiling with $other ($cxx does not build C++20)"
      export CXX=$other
      return 0
    fi
  done
  if [ -n "$cxx" ]; then
    orvane_want g++ "$cxx does not build C++20"
  else
    orvane_want g++ "no C++ compiler found"
  fi
  orvane_other_way "or name a C++20 compiler with CXX=..."
}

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

# Whether the project's environment exists, made from interpreter $1.
orvane_venv_made_from() {
  [ -x "$ORVANE_VENV/bin/python" ] \
    && [ "$(orvane_python_identity "$ORVANE_VENV/bin/python" 2>/dev/null)" = "$(orvane_python_identity "$1")" ]
}

orvane_can_make_venv() {
  "$1" -c 'import ensurepip, venv' >/dev/null 2>&1
}

# The Debian/Ubuntu package of interpreter $1 with suffix $2 (venv, dev):
# the interpreter's own version, python3.11-venv for a Python 3.11.
orvane_python_package() {
  echo "python$("$1" -c 'import sys; print("%d.%d" % sys.version_info[:2])')-$2"
}

orvane_has_headers() {
  "$1" -c 'import os, sys, sysconfig; sys.exit(not os.path.isfile(os.path.join(sysconfig.get_paths()["include"], "Python.h")))'
}

# The interpreter the build will use: the project's environment where it
# exists and PYTHON is not given, else $PYTHON or python3 (with its venv
# package where pip may not install into it), and its headers. Where python3
# is missing, apt's python3 is the distribution's own, which pip may not
# install into: the project's environment is made from it, so its venv and
# dev packages are wanted too, by the names that follow its version.
orvane_survey_python() {
  local base=${PYTHON:-python3}
  if [ -z "${PYTHON:-}" ] && "$ORVANE_VENV/bin/python" -c '' >/dev/null 2>&1; then
    orvane_has_headers "$ORVANE_VENV/bin/python" \
      || orvane_want "$(orvane_python_package "$ORVANE_VENV/bin/python" dev)" "the headers of $ORVANE_VENV/bin/python are missing"
    return 0
  fi
  if ! command -v "$base" >/dev/null; then
    if [ -n "${PYTHON:-}" ]; then
      orvane_fault "no Python interpreter '$base' (name one with PYTHON=...)"
      return 0
    fi
    orvane_want python3 "no Python interpreter 'python3'"
    orvane_want python3-venv "the project's environment .venv/ is made from apt's python3 with it"
    orvane_want python3-dev "the module builds against python3's headers"
    orvane_other_way "or name a Python 3.11 or later with PYTHON=..."
    return 0
  fi
  base=$(command -v "$base")
  if ! "$base" -c 'import sys; sys.exit(sys.version_info < (3, 11))'; then
    orvane_fault "$base is older than Python 3.11, the oldest the module builds for"
    return 0
  fi
  if [ "$(orvane_python_state "$base")" = managed ] && ! orvane_venv_made_from "$base" \
     && ! orvane_can_make_venv "$base"; then
    # Debian and Ubuntu ship venv's pip bootstrap separately.
    orvane_want "$(orvane_python_package "$base" venv)" "$base cannot make a virtual environment"
  fi
  orvane_has_headers "$base" || orvane_want "$(orvane_python_package "$base" dev)" "the headers of $base are missing"
}

# The GoogleTest headers the C++ tests include, where libgtest-dev puts them.
orvane_has_gtest() {
  [ -e /usr/include/gtest/gtest.h ]
}

# Fills the lists with what building (and, unless ORVANE_NO_GTEST=1, testing)
# needs from the system and lacks, and with what apt cannot mend (a CXX or
# PYTHON that does not do, a Python older than 3.11): all of it in one pass.
orvane_survey() {
  orvane_wanted=()
  orvane_wanted_why=()
  orvane_wanted_optional=()
  orvane_faults=()
  orvane_other_ways=()
  orvane_survey_cxx
  orvane_survey_python
  if [ "${ORVANE_NO_GTEST:-0}" != 1 ] && ! orvane_has_gtest; then
    orvane_want libgtest-dev "GoogleTest is missing (the C++ tests need it)"
  fi
  if ! command -v ccache >/dev/null; then
    orvane_want ccache "ccache is missing (it speeds rebuilds up)" 1
  fi
}

orvane_required_wanted() {
  local i
  for i in "${!orvane_wanted[@]}"; do
    if [ "${orvane_wanted_optional[i]}" = 0 ]; then echo "${orvane_wanted[i]}"; fi
  done
}

# How apt installs here: prints "" as root, "sudo" where sudo is there; fails
# with why not where apt-get or sudo is missing.
orvane_apt_sudo() {
  if ! command -v apt-get >/dev/null; then
    echo "no apt-get here; the names are Debian's and Ubuntu's"
    return 1
  fi
  if [ "$(id -u)" = 0 ]; then
    echo ""
  elif command -v sudo >/dev/null; then
    echo "sudo"
  else
    echo "not root, and no sudo to install them with"
    return 1
  fi
}

# Installs every wanted package through apt in one call, saying first what
# and why. Not fatal: the survey that follows names what is still missing.
# Fails where sudo refuses to run apt-get, for the update or the install
# (this user may not use it, or not so): sudo exits with 1 for its own
# refusals, apt-get with 100 for its failures.
orvane_apt_install_wanted() {
  local sudo=$1 how="apt" i required status=0
  if [ -n "$sudo" ]; then how="apt (sudo)"; fi
  for i in "${!orvane_wanted[@]}"; do
    echo "setup: installing ${orvane_wanted[i]} with $how: ${orvane_wanted_why[i]}"
  done
  $sudo apt-get update -qq || status=$?
  if [ -n "$sudo" ] && [ "$status" = 1 ]; then
    return 1
  fi
  status=0
  orvane_apt_get_install "$sudo" "${orvane_wanted[@]}" || status=$?
  if [ "$status" = 0 ]; then
    return 0
  fi
  if [ -n "$sudo" ] && [ "$status" = 1 ]; then
    return 1
  fi
  # an optional package this apt lacks must not hold the others back
  mapfile -t required < <(orvane_required_wanted)
  if [ "${#required[@]}" -gt 0 ] && [ "${#required[@]}" -lt "${#orvane_wanted[@]}" ]; then
    orvane_apt_get_install "$sudo" "${required[@]}" || true
  fi
}

# apt-get install of the packages after $1 (sudo or ""), run as apt-get itself
# so that a sudoers rule naming apt-get allows it (through env it would not).
# No debconf questions: DEBIAN_FRONTEND as root, and nothing to read anywhere.
# Recommends left out: g++ alone would bring X11 libraries and fonts.
orvane_apt_get_install() {
  local sudo=$1
  shift
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install --no-install-recommends -y -qq "$@" </dev/null >/dev/null
}

# Whether the build cannot go on as it is: a fault, or a required package missing.
orvane_must_stop() {
  [ "${#orvane_faults[@]}" -gt 0 ] || [ -n "$(orvane_required_wanted)" ]
}

# The one command that installs every wanted package, runnable as written:
# through sudo where $1 is "sudo", else as root. The update first: a minimal
# image holds no package lists, and without them apt finds nothing.
orvane_apt_advice() {
  local install="apt-get install -y --no-install-recommends ${orvane_wanted[*]}"
  if [ "$1" = sudo ]; then
    echo "on Debian or Ubuntu: sudo apt-get update && sudo $install"
  else
    echo "on Debian or Ubuntu, as root: apt-get update && $install"
  fi
}

# Stops naming at once everything in the way of the build: each fault apt
# cannot mend, then each package missing and why, with the one apt command
# for all of them and the other ways out. $1 says why the packages were not
# installed; $2 is "sudo" where this user has it.
orvane_stop_naming_all() {
  local i optional="" line
  for line in "${orvane_faults[@]}"; do
    echo "setup: $line" >&2
  done
  if [ "${#orvane_wanted[@]}" -gt 0 ]; then
    echo "setup: missing ($1):" >&2
    for i in "${!orvane_wanted[@]}"; do
      if [ "${orvane_wanted_optional[i]}" = 1 ]; then optional=" (optional)"; else optional=""; fi
      echo "setup:   ${orvane_wanted[i]}$optional: ${orvane_wanted_why[i]}" >&2
    done
    echo "setup: install them, then run this again ($(orvane_apt_advice "$2"))" >&2
    for line in "${orvane_other_ways[@]}"; do
      echo "setup: $line" >&2
    done
  fi
  exit 1
}

# Installs what the build needs from the system and lacks, all in one apt
# call; where that cannot be done or does not help, or where something is in
# the way that apt cannot mend (then nothing is installed), stops naming all
# of it at once. Where an optional package alone is missing and cannot be
# installed, goes on.
orvane_require_system() {
  local sudo
  orvane_survey
  if [ "${#orvane_faults[@]}" = 0 ] && [ "${#orvane_wanted[@]}" = 0 ]; then
    return 0
  fi
  if ! sudo=$(orvane_apt_sudo); then
    if orvane_must_stop; then orvane_stop_naming_all "$sudo" ""; fi
    return 0
  fi
  if [ "${#orvane_faults[@]}" -gt 0 ]; then
    orvane_stop_naming_all "nothing is installed until the above is mended" "$sudo"
  fi
  if ! orvane_apt_install_wanted "$sudo"; then
    if orvane_must_stop; then
      orvane_stop_naming_all "sudo refused to run apt-get; its messages are above" ""
    fi
    return 0
  fi
  hash -r
  orvane_survey
  if orvane_must_stop; then
    orvane_stop_naming_all "apt-get did not install them; its messages are above" "$sudo"
  fi
}
