# What setup.sh takes from the system: packages through apt, and a C++20
# compiler. Sourced (by setup.sh, and by the tests, which call
# orvane_require_cxx with stubs for apt-get and sudo); defines functions only,
# and the flag that runs apt-get update once.

orvane_apt_updated=0
# orvane_apt_install WHY PACKAGE: installs PACKAGE through apt, with sudo where
# not root, saying first what and why. Not fatal: where apt is missing or the
# install fails, the caller, which checks afterwards, names what to install.
orvane_apt_install() {
  local why=$1 package=$2 sudo="" how="apt"
  command -v apt-get >/dev/null || return 0
  if [ "$(id -u)" != 0 ]; then
    command -v sudo >/dev/null || return 0
    sudo="sudo"
    how="apt (sudo)"
  fi
  echo "setup: installing $package with $how: $why"
  if [ "$orvane_apt_updated" = 0 ]; then
    $sudo apt-get update -qq || true
    orvane_apt_updated=1
  fi
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$package" >/dev/null || true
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

# Stops unless the compiler CMake will pick builds C++20; where none is given
# by CXX and none found does, installs g++ through apt first.
orvane_require_cxx() {
  local cxx
  cxx=$(orvane_cxx)
  if [ -n "$cxx" ] && orvane_cxx_is_cxx20 "$cxx"; then
    return 0
  fi
  if [ -n "${CXX:-}" ]; then
    # CMake takes CXX over any compiler installed here.
    echo "setup: CXX=$CXX does not build C++20 (name a compiler that does, e.g. g++ 10 or later, or unset CXX)" >&2
    exit 1
  fi
  if [ -n "$cxx" ]; then
    orvane_apt_install "$cxx does not build C++20" g++
  else
    orvane_apt_install "no C++ compiler found" g++
  fi
  cxx=$(orvane_cxx)
  if [ -z "$cxx" ] || ! orvane_cxx_is_cxx20 "$cxx"; then
    echo "setup: no C++20 compiler found (install g++ 10 or later, e.g. apt-get install g++, or name one with CXX=...)" >&2
    exit 1
  fi
}
