# What setup.sh takes from the system: a C++20 compiler, a Python interpreter
# with its venv and dev packages, GoogleTest and ccache, through apt. Sourced
# (by setup.sh, and by the tests, which call orvane_require_system with stubs
# for apt-get and sudo); defines functions only, and the lists they fill.
# ORVANE_VENV, the project's environment, is set by the caller.

# What the survey found missing: the apt package, why, and 1 where the build
# goes on without it.
orvane_wanted=()
orvane_wanted_why=()
orvane_wanted_optional=()

orvane_want() {
  orvane_wanted+=("$1")
  orvane_wanted_why+=("$2")
  orvane_wanted_optional+=("${3:-0}")
}

# The compiler CMake will pick for a new build dir: $CXX where set (its first
# word; the rest are flags), else the first of c++, g++, clang++ on PATH, in
# the order CMake tries them (its rarer names, CC, icpx, icx, ..., are left out).
# Prints nothing where there is none.
orvane_cxx() {
  if [ -n "${CXX:-}" ]; then
    echo "$CXX"
  else
    command -v c++ || command -v g++ || command -v clang++ || true
  fi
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

# The first command of $CXX that is not on PATH: its launcher (ccache and the
# like) and the compiler after it; flags are skipped. Fails where all are there.
orvane_cxx_missing_command() {
  local word words
  read -ra words <<<"$CXX"
  for word in "${words[@]}"; do
    case $word in -*) continue ;; esac
    if ! command -v "$word" >/dev/null; then
      echo "$word"
      return 0
    fi
    case ${word##*/} in
      ccache | sccache | distcc | icecc) ;;
      *) return 1 ;;
    esac
  done
  return 1
}

# How to get the command $1 of CXX: the apt package that brings a command by
# that name (clang++ comes with clang, c++ with g++); a path is the user's own.
orvane_how_to_install() {
  local package
  case $1 in
    */*) echo "no such file"; return 0 ;;
    clang++) package=clang ;;
    clang++-[0-9]*) package=clang-${1#clang++-} ;;
    c++ | g++ | g++-[0-9]*) package=${1/#c++/g++} ;;
    ccache | distcc) package=$1 ;;
    *) echo "install it"; return 0 ;;
  esac
  echo "install it with apt-get install $package on Debian or Ubuntu"
}

# Where the compiler CMake would pick does not build C++20, the first g++ or
# clang++ on PATH that does becomes CXX (an old c++ may stand before an
# installed g++); where none does, g++ is wanted.
orvane_survey_cxx() {
  local cxx name other
  cxx=$(orvane_cxx)
  if [ -n "$cxx" ] && orvane_cxx_is_cxx20 "$cxx"; then
    return 0
  fi
  if [ -n "${CXX:-}" ]; then
    # CMake takes CXX over any compiler installed here.
    if name=$(orvane_cxx_missing_command); then
      echo "setup: CXX=$CXX: $name is not found ($(orvane_how_to_install "$name"); or name a C++20 compiler that is there, or unset CXX)" >&2
      exit 1
    fi
    echo "setup: CXX=$CXX does not build C++20 (name a compiler that does, e.g. g++ 10 or later, or unset CXX)" >&2
    exit 1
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
      echo "setup: no Python interpreter '$base' (name one with PYTHON=...)" >&2
      exit 1
    fi
    orvane_want python3 "no Python interpreter 'python3'"
    orvane_want python3-venv "the project's environment .venv/ is made from apt's python3 with it"
    orvane_want python3-dev "the module builds against python3's headers"
    return 0
  fi
  base=$(command -v "$base")
  if ! "$base" -c 'import sys; sys.exit(sys.version_info < (3, 11))'; then
    echo "setup: $base is older than Python 3.11, the oldest the module builds for" >&2
    exit 1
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
# needs from the system and is missing; stops at once on what apt cannot
# mend (a CXX or PYTHON that does not do, a Python older than 3.11).
orvane_survey() {
  orvane_wanted=()
  orvane_wanted_why=()
  orvane_wanted_optional=()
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

# Stops naming everything the build needs and lacks, why each, and how to
# install them all at once; $1 says why they were not installed.
orvane_stop_naming_wanted() {
  local i optional="" all="${orvane_wanted[*]}"
  echo "setup: missing ($1):" >&2
  for i in "${!orvane_wanted[@]}"; do
    if [ "${orvane_wanted_optional[i]}" = 1 ]; then optional=" (optional)"; else optional=""; fi
    echo "setup:   ${orvane_wanted[i]}$optional: ${orvane_wanted_why[i]}" >&2
  done
  echo "setup: install them, then run this again (on Debian or Ubuntu, as root: apt-get update && apt-get install --no-install-recommends $all)" >&2
  case " $all " in
    *" g++ "*) echo "setup: or name a C++20 compiler with CXX=..." >&2 ;;
  esac
  case " $all " in
    *" python3 "*) echo "setup: or name a Python 3.11 or later with PYTHON=..." >&2 ;;
  esac
  exit 1
}

# Installs what the build needs from the system and lacks, all in one apt
# call; where that cannot be done or does not help, stops naming all of it at
# once. Where an optional package alone is missing and cannot be installed,
# goes on.
orvane_require_system() {
  local sudo
  orvane_survey
  if [ "${#orvane_wanted[@]}" = 0 ]; then
    return 0
  fi
  if ! sudo=$(orvane_apt_sudo); then
    if [ -n "$(orvane_required_wanted)" ]; then orvane_stop_naming_wanted "$sudo"; fi
    return 0
  fi
  if ! orvane_apt_install_wanted "$sudo"; then
    if [ -n "$(orvane_required_wanted)" ]; then
      orvane_stop_naming_wanted "sudo refused to run apt-get; its messages are above"
    fi
    return 0
  fi
  hash -r
  orvane_survey
  if [ -n "$(orvane_required_wanted)" ]; then
    orvane_stop_naming_wanted "apt-get did not install them; its messages are above"
  fi
}
