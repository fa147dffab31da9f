# What setup.sh takes from the system: a C++20 compiler, a Python interpreter
# with its venv and dev packages, GoogleTest and ccache, through apt. Sourced
# (by setup.sh, and by the tests, which call orvane_require_system with stubs
# for apt-get and sudo); defines functions only, and the lists they fill.
# ORVANE_VENV, the project's environment, is set by the caller.

# What the survey found missing: the apt package, why, 1 where the build goes
# on without it, and the command of CXX it brings (empty for the others);
# what apt cannot mend (a line each, said as it is); and the other ways out
# of a missing package (a line each, said after the apt line).
orvane_wanted=()
orvane_wanted_why=()
orvane_wanted_optional=()
orvane_wanted_command=()
orvane_faults=()
orvane_other_ways=()
# What only the tests need where the caller builds without them (the
# quickstart), and why: not installed, but named in the stop message's apt
# line, so that the tests' command sends no one back to root.
orvane_for_tests=()
orvane_for_tests_why=()
# "g++" where CXX is at fault and unsetting it would leave no C++20 compiler.
orvane_unset_needs=""
# 1 where names may be shown as they are: looked up in apt's package lists,
# or no apt here to read them as patterns.
orvane_names_plain=0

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
  orvane_wanted_command+=("${4:-}")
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

# Whether the compiler command in the arguments (with what CXX gives after
# it) builds a C++20 program: the language and its library, linked, as
# CMake's own check links one.
orvane_cxx_is_cxx20() {
  local out status
  out=$(mktemp "${TMPDIR:-/tmp}/orvane-cxx.XXXXXX")
  "$@" -std=c++20 -x c++ - -o "$out" >/dev/null 2>&1 <<'EOF' && status=0 || status=1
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

# Whether a compiler CMake or the survey would take with CXX unset builds
# C++20 (an old c++ gives way to a g++ or clang++ that does).
orvane_path_has_cxx20() {
  local name path
  for name in c++ g++ clang++; do
    path=$(command -v "$name") || continue
    if orvane_cxx_is_cxx20 "$path"; then return 0; fi
  done
  return 1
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
# c++ with g++), by its name or by the path apt installs it to where nothing
# is there; fails for another path, the user's own, and a name apt lacks.
orvane_apt_package_of() {
  case $1 in
    /usr/bin/* | /bin/*)
      if [ -e "$1" ] || [ -L "$1" ]; then return 1; fi
      orvane_apt_package_of "${1##*/}"
      return
      ;;
  esac
  case $1 in
    clang++) echo clang ;;
    clang++-[0-9]*) echo "clang-${1#clang++-}" ;;
    c++ | g++ | g++-[0-9]*) echo "${1/#c++/g++}" ;;
    ccache | sccache | distcc | icecc) echo "$1" ;;
    *) return 1 ;;
  esac
}

# The way out of a CXX at fault that names no other compiler, with what it needs.
orvane_unset_cxx() {
  if [ -n "$orvane_unset_needs" ]; then
    echo "unset CXX and install $orvane_unset_needs"
  else
    echo "unset CXX"
  fi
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
  orvane_fault "CXX=$CXX: $1 $fault ($detail; or name a C++20 compiler that is there, or $(orvane_unset_cxx))"
}

# CMake takes CXX over any compiler installed here. Its compiler is the first
# word that is neither a flag nor a launcher (ccache and the like), and the
# words after it go with it. Each command up to the compiler that does not
# run is wanted from apt where apt brings it, else named as a fault. A
# compiler that runs must build C++20: tried without the launchers, so that
# their state hides nothing and no cache server of theirs is left running.
orvane_survey_named_cxx() {
  local words i word package compiler=-1 wanted=0 not_apt=() old=0
  read -ra words <<<"$CXX"
  for i in "${!words[@]}"; do
    case ${words[i]} in -*) continue ;; esac
    compiler=$i
    orvane_is_launcher "${words[i]}" || break
  done
  # flags alone, or a launcher with nothing after it to launch
  if [ "$compiler" -lt 0 ] || orvane_is_launcher "${words[compiler]}"; then
    orvane_path_has_cxx20 || orvane_unset_needs=g++
    orvane_fault "CXX=$CXX names no compiler (name a C++20 compiler, or $(orvane_unset_cxx))"
    return 0
  fi
  for ((i = 0; i <= compiler; i++)); do
    word=${words[i]}
    case $word in -*) continue ;; esac
    if orvane_runs "$word"; then continue; fi
    if package=$(orvane_apt_package_of "$word"); then
      orvane_want "$package" "$word is not found (CXX=$CXX)" 0 "$word"
      wanted=1
    else
      not_apt+=("$word")
    fi
  done
  if orvane_runs "${words[compiler]}" && ! orvane_cxx_is_cxx20 "${words[@]:compiler}"; then
    old=1
  fi
  if [ "$wanted" = 0 ] && [ "${#not_apt[@]}" = 0 ] && [ "$old" = 0 ]; then
    return 0
  fi
  orvane_path_has_cxx20 || orvane_unset_needs=g++
  for word in "${not_apt[@]}"; do
    orvane_cxx_command_fault "$word"
  done
  if [ "$old" = 1 ]; then
    orvane_fault "CXX=$CXX: ${words[compiler]} does not build C++20 (name a compiler that does, e.g. g++ 10 or later, or $(orvane_unset_cxx))"
  fi
  if [ "$wanted" = 1 ]; then
    orvane_other_way "or name a C++20 compiler that is there with CXX=..., or $(orvane_unset_cxx)"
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
  orvane_wanted_command=()
  orvane_faults=()
  orvane_other_ways=()
  orvane_for_tests=()
  orvane_for_tests_why=()
  orvane_unset_needs=""
  orvane_names_plain=0
  orvane_survey_cxx
  orvane_survey_python
  if ! orvane_has_gtest; then
    if [ "${ORVANE_NO_GTEST:-0}" != 1 ]; then
      orvane_want libgtest-dev "GoogleTest is missing (the C++ tests need it)"
    else
      orvane_for_tests+=(libgtest-dev)
      orvane_for_tests_why+=("GoogleTest is missing (the C++ tests need it)")
    fi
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

# What installing with CXX unset would take: the g++ that then needs, and
# every wanted package but those CXX's commands came from (ccache stays,
# optional, where it is missing).
orvane_unset_cxx_packages() {
  local i ccache=0
  if [ -n "$orvane_unset_needs" ]; then echo "$orvane_unset_needs"; fi
  for i in "${!orvane_wanted[@]}"; do
    if [ -z "${orvane_wanted_command[i]}" ]; then
      echo "${orvane_wanted[i]}"
    elif [ "${orvane_wanted[i]}" = ccache ]; then
      ccache=1
    fi
  done
  if [ "$ccache" = 1 ]; then echo ccache; fi
  for i in "${orvane_for_tests[@]}"; do echo "$i"; done
}

# Package name $1 as apt-get reads only that one package: apt takes a name it
# does not know for a regular expression where it holds one of .?+*|[^$ (a
# missing g++-13 would select every package whose name holds "g-13"), so a
# name with more than letters, digits and "-" is given anchored, escaped.
orvane_exact_name() {
  local name=$1 exact="" i c
  for ((i = 0; i < ${#name}; i++)); do
    c=${name:i:1}
    case $c in
      [[:alnum:]-]) exact+=$c ;;
      *) exact+="\\$c" ;;
    esac
  done
  if [ "$exact" = "$name" ]; then echo "$name"; else echo "^$exact\$"; fi
}

# Whether apt has package lists to look names up in (a minimal image holds
# none until apt-get update).
orvane_apt_has_lists() {
  local line
  while IFS= read -r line; do
    case $line in *" Packages") return 0 ;; esac
  done < <(LC_ALL=C apt-cache policy 2>/dev/null)
  return 1
}

# The names among the arguments that apt's lists hold as a package by exactly
# that name, with a version to install. apt-cache policy reads an unknown
# name as a pattern too, so its answer counts only under the name itself;
# its words are read in the C locale, as it says them there.
orvane_apt_known() {
  local line words name=""
  while IFS= read -r line; do
    case $line in
      " "*) ;;
      *:)
        name=${line%:}
        continue
        ;;
      *)
        name=""
        continue
        ;;
    esac
    read -ra words <<<"$line"
    if [ "${words[0]:-}" = Candidate: ] && [ "${words[1]:-}" != "(none)" ] && orvane_among "$name" "$@"; then
      echo "$name"
    fi
  done < <(LC_ALL=C apt-cache policy "$@" 2>/dev/null)
}

# Looks every wanted package up in apt's lists, as they are: one apt does not
# have by that name is no longer wanted, and is named instead (as a fault
# where the build needs it; a CXX command with the ways out of a CXX at
# fault). Where there are no lists, names stay unchecked.
orvane_apt_look_up() {
  local known=() i package why command
  local wanted=("${orvane_wanted[@]}") whys=("${orvane_wanted_why[@]}")
  local optional=("${orvane_wanted_optional[@]}") commands=("${orvane_wanted_command[@]}")
  local for_tests=("${orvane_for_tests[@]}") for_tests_why=("${orvane_for_tests_why[@]}")
  if ! orvane_apt_has_lists; then return 0; fi
  orvane_names_plain=1
  if [ "${#wanted[@]}" = 0 ] && [ "${#for_tests[@]}" = 0 ]; then return 0; fi
  mapfile -t known < <(orvane_apt_known "${wanted[@]}" "${for_tests[@]}")
  # what only the tests need is named only where apt has it
  orvane_for_tests=() orvane_for_tests_why=()
  for i in "${!for_tests[@]}"; do
    if orvane_among "${for_tests[i]}" "${known[@]}"; then
      orvane_for_tests+=("${for_tests[i]}")
      orvane_for_tests_why+=("${for_tests_why[i]}")
    fi
  done
  orvane_wanted=() orvane_wanted_why=() orvane_wanted_optional=() orvane_wanted_command=()
  for i in "${!wanted[@]}"; do
    package=${wanted[i]} why=${whys[i]} command=${commands[i]}
    if orvane_among "$package" "${known[@]}"; then
      orvane_want "$package" "$why" "${optional[i]}" "$command"
    elif [ -n "$command" ]; then
      orvane_fault "CXX=$CXX: $command is not found, and apt has no package $package to bring it (name a C++20 compiler that is there, or $(orvane_unset_cxx))"
    elif [ "${optional[i]}" = 1 ]; then
      echo "setup: apt has no package $package; going on without it ($why)"
    else
      orvane_fault "apt has no package $package ($why)"
    fi
  done
  # the ways out of a CXX that apt was to mend now stand in its fault line
  for command in "${orvane_wanted_command[@]}"; do
    if [ -n "$command" ]; then return 0; fi
  done
  local ways=("${orvane_other_ways[@]}") way
  orvane_other_ways=()
  for way in "${ways[@]}"; do
    case $way in "or name a C++20 compiler that is there with CXX="*) ;; *) orvane_other_ways+=("$way") ;; esac
  done
}

# Whether sudo runs the command in the arguments for this user, asking for no
# password: sudo -l answers for the command without running it, and -n makes
# it say no where it would ask. Where it does not, what sudo said is left in
# orvane_sudo_said, in the C locale, where its warnings are known by their words.
orvane_sudo_allows() {
  local said
  orvane_sudo_said=""
  if said=$(LC_ALL=C sudo -n -l "$@" 2>&1); then return 0; fi
  orvane_sudo_said=$said
  return 1
}

# Whether line $1 of sudo's is a warning of its own, said before it answers
# and no reason for a refusal: a host name it cannot resolve, a core-dump
# limit a container does not let it set.
orvane_sudo_warns() {
  case $1 in
    "sudo: unable to resolve host "* | "sudo: setrlimit("*) return 0 ;;
    *) return 1 ;;
  esac
}

# What sudo answered in its last refusal: its last line that is not a
# warning, as it said it; where it gave none (sudo -l refuses a command the
# user's rules do not name without a word), that it gave no reason, and the
# warnings it gave instead, as warnings.
orvane_sudo_answer() {
  local line last="" warnings=()
  while IFS= read -r line; do
    if [ -z "$line" ]; then continue; fi
    if orvane_sudo_warns "$line"; then warnings+=("\"$line\""); else last=$line; fi
  done <<<"$orvane_sudo_said"
  if [ -n "$last" ]; then
    echo "sudo said \"$last\""
  elif [ "${#warnings[@]}" -gt 0 ]; then
    local joined
    printf -v joined '%s and ' "${warnings[@]}"
    echo "sudo refused without giving a reason; it warned ${joined% and }"
  else
    echo "sudo said nothing"
  fi
}

# How apt installs here, in orvane_sudo: "" as root, "sudo -n" where sudo runs
# apt-get update for this user. Fails otherwise, with why in orvane_no_install.
# Where sudo asks for a password and someone is at the terminal, sudo asks
# them once; a script without a terminal is never left waiting on it.
orvane_apt_how() {
  orvane_sudo=""
  orvane_no_install=""
  if [ "$(id -u)" = 0 ]; then return 0; fi
  if ! command -v sudo >/dev/null; then
    orvane_no_install="not root, and no sudo to install them with"
    return 1
  fi
  if ! orvane_sudo_allows apt-get update -q && [ -t 0 ] && [ -t 2 ]; then
    echo "setup: sudo may ask for your password, to install with apt: ${orvane_wanted[*]}"
    sudo -v || true
  fi
  if orvane_sudo_allows apt-get update -q; then
    orvane_sudo="sudo -n"
    return 0
  fi
  orvane_no_install="sudo does not run apt-get for this user: $(orvane_sudo_answer)"
  return 1
}

# The one command that installs the packages in the arguments, runnable as
# written: through sudo where sudo has been seen to run both its apt-get
# commands for this user, else as root. The update first: a minimal image
# holds no package lists, and without them apt finds nothing. Names not
# looked up in apt's lists are given so that apt reads no pattern in them.
orvane_apt_advice() {
  local names=() name
  for name; do
    if [ "$orvane_names_plain" = 1 ]; then names+=("$name"); else names+=("$(orvane_exact_name "$name")"); fi
  done
  local install=(apt-get install -y --no-install-recommends "${names[@]}") shown=()
  for name in "${names[@]}"; do
    case $name in
      ^*) shown+=("'$name'") ;;
      *) shown+=("$name") ;;
    esac
  done
  if [ "$(id -u)" != 0 ] && command -v apt-get >/dev/null && command -v sudo >/dev/null \
     && orvane_sudo_allows apt-get update && orvane_sudo_allows "${install[@]}"; then
    echo "on Debian or Ubuntu: sudo apt-get update && sudo ${install[*]:0:4} ${shown[*]}"
  else
    echo "on Debian or Ubuntu, as root: apt-get update && ${install[*]:0:4} ${shown[*]}"
  fi
}

# Installs the packages after $1 (sudo or "") with apt-get, showing its
# progress, each named exactly (see orvane_exact_name). Run as apt-get itself
# so that a sudoers rule naming apt-get allows it (through env it would not).
# No debconf questions: DEBIAN_FRONTEND as root, and nothing to read anywhere.
# Recommends left out: g++ alone would bring X11 libraries and fonts.
orvane_apt_get_install() {
  local sudo=$1 name exact=()
  shift
  for name; do exact+=("$(orvane_exact_name "$name")"); done
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install --no-install-recommends -y -q "${exact[@]}" </dev/null
}

# Whether sudo (in $1; "" as root) will run the install of the packages after it.
orvane_may_install() {
  local sudo=$1 name exact=()
  shift
  if [ -z "$sudo" ]; then return 0; fi
  for name; do exact+=("$(orvane_exact_name "$name")"); done
  orvane_sudo_allows apt-get install --no-install-recommends -y -q "${exact[@]}"
}

# Installs every wanted package through apt in one call, saying first what
# and why. Not fatal: the survey that follows names what is still missing.
# An optional package this apt cannot install must not hold the others back.
orvane_apt_install_wanted() {
  local sudo=$1 how="apt" i required
  if [ -n "$sudo" ]; then how="apt (sudo)"; fi
  for i in "${!orvane_wanted[@]}"; do
    echo "setup: installing ${orvane_wanted[i]} with $how: ${orvane_wanted_why[i]}"
  done
  if orvane_apt_get_install "$sudo" "${orvane_wanted[@]}"; then return 0; fi
  mapfile -t required < <(orvane_required_wanted)
  if [ "${#required[@]}" -gt 0 ] && [ "${#required[@]}" -lt "${#orvane_wanted[@]}" ]; then
    orvane_apt_get_install "$sudo" "${required[@]}" || true
  fi
}

# Whether the build cannot go on as it is: a fault, or a required package missing.
orvane_must_stop() {
  [ "${#orvane_faults[@]}" -gt 0 ] || [ -n "$(orvane_required_wanted)" ]
}

# Stops naming at once everything in the way of the build: each fault apt
# cannot mend, then each package missing and why, with the one apt command
# for all of them and the other ways out, each with all it needs. $1 says why
# the packages were not installed.
orvane_stop_naming_all() {
  local i optional="" line unset=() install="install them"
  for line in "${orvane_faults[@]}"; do
    echo "setup: $line" >&2
  done
  # installing them alone would stop again where a fault stands
  if [ "${#orvane_faults[@]}" -gt 0 ]; then install="mend the above and install them"; fi
  if [ "${#orvane_wanted[@]}" -gt 0 ]; then
    echo "setup: missing ($1):" >&2
    for i in "${!orvane_wanted[@]}"; do
      if [ "${orvane_wanted_optional[i]}" = 1 ]; then optional=" (optional)"; else optional=""; fi
      echo "setup:   ${orvane_wanted[i]}$optional: ${orvane_wanted_why[i]}" >&2
    done
    for i in "${!orvane_for_tests[@]}"; do
      echo "setup:   ${orvane_for_tests[i]} (for the tests): ${orvane_for_tests_why[i]}" >&2
    done
    echo "setup: $install, then run this again ($(orvane_apt_advice "${orvane_wanted[@]}" "${orvane_for_tests[@]}"))" >&2
    for line in "${orvane_other_ways[@]}"; do
      echo "setup: $line" >&2
    done
  fi
  if [ -n "$orvane_unset_needs" ]; then
    mapfile -t unset < <(orvane_unset_cxx_packages)
    echo "setup: with CXX unset, install these instead ($(orvane_apt_advice "${unset[@]}"))" >&2
  fi
  exit 1
}

# Installs what the build needs from the system and lacks, all in one apt
# call, once apt's lists (updated first) are seen to hold each package by its
# name and sudo, where not root, to run apt-get; where that cannot be done or
# does not help, or where something is in the way that apt cannot mend (then
# nothing is installed), stops naming all of it at once. Where an optional
# package alone is missing and cannot be installed, goes on.
orvane_require_system() {
  orvane_survey
  if [ "${#orvane_faults[@]}" = 0 ] && [ "${#orvane_wanted[@]}" = 0 ]; then
    return 0
  fi
  if ! command -v apt-get >/dev/null; then
    orvane_names_plain=1
    if orvane_must_stop; then orvane_stop_naming_all "no apt-get here; the names are Debian's and Ubuntu's"; fi
    return 0
  fi
  if [ "${#orvane_faults[@]}" -gt 0 ]; then
    orvane_apt_look_up
    orvane_stop_naming_all "nothing is installed until the above is mended"
  fi
  if ! orvane_apt_how; then
    orvane_apt_look_up
    if orvane_must_stop; then orvane_stop_naming_all "$orvane_no_install"; fi
    return 0
  fi
  echo "setup: updating apt's package lists${orvane_sudo:+ (sudo)}, to look up ${orvane_wanted[*]}"
  if ! $orvane_sudo apt-get update -q </dev/null; then
    orvane_apt_look_up
    if orvane_must_stop; then orvane_stop_naming_all "apt-get update failed; its messages are above"; fi
    return 0
  fi
  orvane_apt_look_up
  if [ "${#orvane_faults[@]}" -gt 0 ]; then
    orvane_stop_naming_all "nothing is installed until the above is mended"
  fi
  if [ "${#orvane_wanted[@]}" = 0 ]; then return 0; fi
  if ! orvane_may_install "$orvane_sudo" "${orvane_wanted[@]}"; then
    if orvane_must_stop; then
      orvane_stop_naming_all "sudo does not run apt-get install for this user without a password"
    fi
    return 0
  fi
  orvane_apt_install_wanted "$orvane_sudo"
  hash -r
  orvane_survey
  orvane_apt_look_up
  if orvane_must_stop; then
    orvane_stop_naming_all "apt-get did not install them; its messages are above"
  fi
}
