"""The set-up scripts' survey of the system: what is missing (a C++20 compiler,
python3 with its venv and dev packages, GoogleTest, ccache) is looked up in
apt's lists and installed with one apt call, each package announced with why
before it, or, where it cannot be, named all at once before the scripts stop.
apt-get, apt-cache, sudo, id and the compilers are stubs recording their
calls, so nothing is installed and no root is needed. The apt stubs hold a
small Debian 12 and read a name they do not know as apt does: as a regular
expression where it holds one of apt's pattern characters. Then the build
dir: configured anew, and said so, for another interpreter or compiler."""

import os
import shlex
import shutil
import subprocess
import sys
import sysconfig
from pathlib import Path

import pytest

ROOT = Path(__file__).resolve().parents[2]
BASH = shutil.which("bash")
# What the survey runs besides the stubs, a compiler and Python.
TOOLS = ("bash", "env", "mktemp", "rm")
APT = "[apt-get install --no-install-recommends -y -q"
PYTHON3_PACKAGES = ["python3", "python3-venv", "python3-dev"]
PYTHON_VERSION = "%d.%d" % sys.version_info[:2]
# Debian 12's packages the stubs know, among them those a missing g++-13 or
# g++-14 selects as a pattern ("g+" then "-13": any name holding "g-13").
DEBIAN12 = ["g++", "g++-12", "clang", "clang-13", "clang-14", "clang-15", "clang-13-doc", "python3-clang-13",
            "libclang-13-dev", "llvm-14", "clang-14-examples", "ccache", "sccache", "distcc", "icecc", "python3",
            "python3-venv", "python3-dev", f"python{PYTHON_VERSION}-venv", f"python{PYTHON_VERSION}-dev",
            "libgtest-dev"]


def real_compiler():
    """The compiler CXX names (its launchers and flags left out), else the first on PATH: a machine with
    clang++-14 alone has no c++."""
    named = [word for word in os.environ.get("CXX", "").split()
             if not word.startswith("-") and Path(word).name not in ("ccache", "sccache", "distcc", "icecc")]
    return next(filter(None, map(shutil.which, (*named[:1], "c++", "g++", "clang++"))), None)


def write_stub(path, body):
    path.write_text(f"#!{BASH}\n{body}\n")
    path.chmod(0o755)


def compiler_stub(flags=""):
    """A compiler that runs this machine's, its last flags winning (an old default held to C++17)."""
    compiler = real_compiler()
    if compiler is None:
        pytest.skip("no C++ compiler on PATH")
    return f'PATH="{os.environ["PATH"]}" exec "{compiler}" "$@" {flags}'


# apt-get as it reads package names: a known name selects that package; an
# unknown one holding a pattern character selects every package it matches
# (and fails where none does); any other unknown name fails. Nothing is
# installed unless every name selects; what is installed is listed in
# `installed`, and the commands a package brings are copied onto PATH.
APT_GET = r"""echo "[apt-get $*]" >>"{log}"
pick() {{
  local name=$1 known found=0
  while read -r known; do
    if [ "$known" = "$name" ]; then selected+=("$known"); return 0; fi
  done <"{world}/universe"
  if [[ $name =~ [].?+*|[^$] ]]; then
    while read -r known; do
      if [[ $known =~ $name ]]; then echo "Note, selecting '$known' for regex '$name'"; selected+=("$known"); found=1; fi
    done <"{world}/universe"
    if [ "$found" = 1 ]; then return 0; fi
    echo "E: Couldn't find any package by regex '$name'" >&2
  fi
  echo "E: Unable to locate package $name" >&2
  return 1
}}
case $1 in
  update)
    if [ -e "{world}/update-fails" ]; then echo "E: Failed to fetch the package lists" >&2; exit 100; fi
    : >"{world}/lists"
    echo "Reading package lists..."
    ;;
  install)
    shift
    selected=()
    for name; do
      case $name in -*) continue ;; esac
      pick "$name" || exit 100
    done
    if [ -e "{world}/install-fails" ]; then echo "E: Unable to fetch some archives" >&2; exit 100; fi
    for name in "${{selected[@]}}"; do
      echo "Setting up $name ..."
      echo "$name" >>"{world}/installed"
      for command in "{world}/brings/$name"/*; do
        if [ -e "$command" ]; then "{cp}" "$command" "{bin}/"; fi
      done
    done
    ;;
esac"""

# apt-cache policy as apt's: with no name, the package files (Packages lists
# only once apt has them); with names, a block for each package a name
# selects, the same way as apt-get selects them.
APT_CACHE = r"""[ "$1" = policy ] || exit 100
shift
if [ "$#" = 0 ]; then
  echo "Package files:"
  echo " 100 /var/lib/dpkg/status"
  if [ -e "{world}/lists" ]; then echo " 500 http://archive.example/debian bookworm/main amd64 Packages"; fi
  exit 0
fi
[ -e "{world}/lists" ] || exit 0
block() {{ printf '%s:\n  Installed: (none)\n  Candidate: 1.0\n  Version table:\n' "$1"; }}
for name; do
  found=0
  while read -r known; do
    if [ "$known" = "$name" ]; then block "$known"; found=1; fi
  done <"{world}/universe"
  if [ "$found" = 0 ] && [[ $name =~ [].?+*|[^$] ]]; then
    while read -r known; do
      if [[ $known =~ $name ]]; then block "$known"; fi
    done <"{world}/universe"
  fi
done"""


class Sandbox:
    """A PATH directory holding what bash needs and stubs of id, sudo, apt-get
    and apt-cache that append their calls to the log the survey's output goes
    to, in order. Python is the interpreter running the tests, named by PYTHON,
    unless `python` is False (no python3 at all). sudo=True runs anything for
    this user without a password; sudo="refuses" runs nothing for this user
    (it would ask for a password: -n makes it say so and exit with 1). apt
    knows the packages of `universe`; `brings` maps a package to the commands
    (name: stub body) installing it puts on PATH; with lists=False apt holds
    no package lists until updated. no_gtest=True builds without the tests, as
    the quickstart does."""

    def __init__(self, tmp_path, uid=1000, apt=True, sudo=True, brings=None, python=True, ccache=True,
                 universe=DEBIAN12, lists=True, install_fails=False):
        self.bin = tmp_path / "bin"
        self.bin.mkdir()
        self.log = tmp_path / "log"
        self.venv = tmp_path / "venv"
        self.world = tmp_path / "apt"
        self.world.mkdir()
        for tool in TOOLS:
            (self.bin / tool).symlink_to(shutil.which(tool))
        write_stub(self.bin / "id", f"echo {uid}")
        if sudo == "refuses":
            sudo_refusing(self, "true")
        elif sudo:
            sudo_refusing(self, "false")
        if ccache:
            write_stub(self.bin / "ccache", "exit 0")
        if apt:
            (self.world / "universe").write_text("".join(f"{name}\n" for name in universe))
            for package, commands in (brings or {}).items():
                (self.world / "brings" / package).mkdir(parents=True)
                for command, body in commands.items():
                    write_stub(self.world / "brings" / package / command, body)
            if lists:
                (self.world / "lists").touch()
            if install_fails:
                (self.world / "install-fails").touch()
            fill = dict(log=self.log, world=self.world, bin=self.bin, cp=shutil.which("cp"))
            write_stub(self.bin / "apt-get", APT_GET.format(**fill))
            write_stub(self.bin / "apt-cache", APT_CACHE.format(**fill))
        self.path = str(self.bin)
        self.cxx = None
        self.python = sys.executable if python else None
        self.gtest = True
        self.no_gtest = False

    def installed(self):
        """Every package the apt-get stub installed, dependencies of none: each is one a name selected."""
        path = self.world / "installed"
        return path.read_text().split() if path.exists() else []

    def run(self, show_cxx=False):
        env = {"PATH": self.path, "HOME": os.environ.get("HOME", "/"), "TMPDIR": str(self.log.parent),
               "ORVANE_VENV": str(self.venv)}
        if self.cxx is not None:
            env["CXX"] = self.cxx
        if self.python is not None:
            env["PYTHON"] = self.python
        if self.no_gtest:
            env["ORVANE_NO_GTEST"] = "1"
        script = 'source "$1"; '
        if self.gtest is not None:
            # where libgtest-dev would put its headers is this machine's, not the sandbox's
            script += f"orvane_has_gtest() {{ {'true' if self.gtest else 'false'}; }}; "
        script += "orvane_require_system"
        if show_cxx:
            script += '; echo "CXX=${CXX:-}"'
        with open(self.log, "ab") as log:
            done = subprocess.run([BASH, "-c", script, "-", str(ROOT / "scripts" / "setup-system.sh")],
                                  env=env, stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT,
                                  timeout=120)
        return done.returncode, self.log.read_text().splitlines()


PASSWORD_REQUIRED = "sudo: a password is required"


def sudo_refusing(sandbox, test, answer=PASSWORD_REQUIRED):
    """A sudo that refuses the commands for which the shell test holds, saying `answer` as sudo -n does
    (exit 1), and runs the rest; -l answers for a command the same way and runs nothing."""
    # its answers to -l go to a log of their own: they run nothing
    write_stub(sandbox.bin / "sudo", f'log="{sandbox.log}"; case " $* " in *" -l "*) log="{sandbox.log}-asked" ;; esac\n'
               'echo "[sudo $*]" >>"$log"\n'
               'list=0\nwhile [ "$#" -gt 0 ]; do case $1 in -n) shift ;; -l) list=1; shift ;; *) break ;; esac; done\n'
               f'if {test}; then printf %s {shlex.quote(answer)} >&2; exit 1; fi\n'
               'if [ "$list" = 1 ]; then echo "/usr/bin/$*"; exit 0; fi\nexec "$@"')


def calls(lines):
    """The commands the stubs ran (sudo's answers to -l are logged apart)."""
    return [line for line in lines if line.startswith("[")]


def said(lines):
    return [line for line in lines if line.startswith("setup: ")]


def apt_installs(lines):
    return [line[len(APT):-1].split() for line in lines if line.startswith(APT)]


def missing_block(lines):
    """The packages the one stop message names, in order, and how many such messages there are."""
    starts = [i for i, line in enumerate(lines) if line.startswith("setup: missing (")]
    named = [line.split()[1].rstrip(":") for line in lines if line.startswith("setup:   ")]
    return named, len(starts)


def exact(name):
    """A package name as the scripts give it to apt-get: anchored and escaped where apt could read a pattern."""
    if all(c.isalnum() or c == "-" for c in name):
        return name
    return "^" + "".join(c if c.isalnum() or c == "-" else "\\" + c for c in name) + "$"


def update_line(packages, sudo=False):
    return f"setup: updating apt's package lists{' (sudo)' if sudo else ''}, to look up {' '.join(packages)}"


def announced_before_install(lines, announcements):
    """Whether the announcements are said, in order, after apt's lists were updated and before apt installs."""
    start = lines.index(said(lines)[1]) if len(said(lines)) > 1 else 0
    first_install = next(i for i, line in enumerate(lines) if line.startswith(APT) or line.startswith("[sudo -n apt-get install"))
    return lines[start:start + len(announcements)] == announcements and start + len(announcements) <= first_install


@pytest.mark.parametrize("uid, how", [(1000, "apt (sudo)"), (0, "apt")], ids=["user", "root"])
def test_without_compiler_says_so_before_asking_apt_for_gxx_and_stops_when_that_fails(tmp_path, uid, how):
    sandbox = Sandbox(tmp_path, uid=uid)  # apt installs g++, which here brings no compiler
    rc, lines = sandbox.run()
    assert rc == 1
    assert said(lines)[0] == update_line(["g++"], sudo=uid != 0)
    assert announced_before_install(lines, [f"setup: installing g++ with {how}: no C++ compiler found"])
    assert apt_installs(lines) == [[exact("g++")]]
    assert sandbox.installed() == ["g++"]
    assert any(call.startswith("[sudo") for call in calls(lines)) == (uid != 0)
    # apt's own output is shown, above the message that points to it
    stop = lines.index("setup: missing (apt-get did not install them; its messages are above):")
    assert "Setting up g++ ..." in lines[:stop]
    assert missing_block(lines) == (["g++"], 1)
    assert "setup:   g++: no C++ compiler found" in lines
    assert lines[-1] == "setup: or name a C++20 compiler with CXX=..."


def test_without_compiler_goes_on_once_apt_installs_gxx(tmp_path):
    sandbox = Sandbox(tmp_path, brings={"g++": {"g++": "exit 0"}})
    rc, lines = sandbox.run()
    assert rc == 0
    assert announced_before_install(lines, ["setup: installing g++ with apt (sudo): no C++ compiler found"])
    assert apt_installs(lines) == [[exact("g++")]]
    assert not any(line.startswith("setup: missing") for line in lines)


SUDO_REFUSES = 'sudo does not run apt-get for this user: sudo said "sudo: a password is required"'
UNRESOLVED = "sudo: unable to resolve host vm: Name or service not known"
NO_CORE = "sudo: setrlimit(RLIMIT_CORE): Operation not permitted"


# what sudo said is given as it said it: a password may not be what it lacks (sudo -n -l says nothing to a
# user whose rules name other commands alone); a warning sudo prints before it answers is no reason
@pytest.mark.parametrize("answer, why", [
    (PASSWORD_REQUIRED + "\n", SUDO_REFUSES),
    (f"{UNRESOLVED}\n{PASSWORD_REQUIRED}\n", SUDO_REFUSES),
    ("", "sudo does not run apt-get for this user: sudo said nothing"),
    (UNRESOLVED + "\n", "sudo does not run apt-get for this user: sudo refused without giving a reason; it warned "
                        f'"{UNRESOLVED}"'),
    (f"{NO_CORE}\n{UNRESOLVED}\n", "sudo does not run apt-get for this user: sudo refused without giving a reason; "
                                   f'it warned "{NO_CORE}" and "{UNRESOLVED}"'),
], ids=["password", "after-a-warning", "silent", "a-warning-alone", "two-warnings-alone"])
def test_sudo_that_refuses_this_user_is_found_out_before_anything_is_announced(tmp_path, answer, why):
    sandbox = Sandbox(tmp_path, sudo=False, brings={"g++": {"g++": "exit 0"}})
    sudo_refusing(sandbox, "true", answer)
    rc, lines = sandbox.run()
    assert rc == 1
    assert calls(lines) == [] and sandbox.installed() == []
    assert not any("installing" in line or "updating" in line for line in lines)
    assert said(lines) == [f"setup: missing ({why}):",
                           "setup:   g++: no C++ compiler found", apt_line(["g++"]),
                           "setup: or name a C++20 compiler with CXX=..."]


def test_sudo_that_refuses_is_no_reason_to_stop_where_only_ccache_is_missing(tmp_path):
    sandbox = Sandbox(tmp_path, sudo="refuses", ccache=False)
    write_stub(sandbox.bin / "c++", compiler_stub())
    rc, lines = sandbox.run()
    assert rc == 0
    assert calls(lines) == [] and said(lines) == []


def test_apt_that_fails_under_sudo_is_not_taken_for_a_refusal_and_its_messages_are_shown(tmp_path):
    sandbox = Sandbox(tmp_path, install_fails=True)  # the archive cannot be reached
    rc, lines = sandbox.run()
    assert rc == 1
    assert apt_installs(lines) == [[exact("g++")]]
    stop = lines.index("setup: missing (apt-get did not install them; its messages are above):")
    assert "E: Unable to fetch some archives" in lines[:stop]


def test_an_update_that_fails_stops_before_anything_is_installed(tmp_path):
    sandbox = Sandbox(tmp_path, uid=0)
    (sandbox.world / "update-fails").touch()
    rc, lines = sandbox.run()
    assert rc == 1
    assert apt_installs(lines) == []
    stop = lines.index("setup: missing (apt-get update failed; its messages are above):")
    assert lines[stop - 1] == "E: Failed to fetch the package lists"


def test_without_apt_stops_naming_what_to_install(tmp_path):
    rc, lines = Sandbox(tmp_path, apt=False).run()
    assert rc == 1
    assert lines[0] == "setup: missing (no apt-get here; the names are Debian's and Ubuntu's):"
    assert missing_block(lines) == (["g++"], 1)
    assert apt_line(["g++"]) in lines


def other_cxx(needs_gxx=True):
    return ("setup: or name a C++20 compiler that is there with CXX=..., or unset CXX"
            + (" and install g++" if needs_gxx else ""))


def apt_line(packages, sudo=False, mend=False):
    """The one command the stop message gives for the packages, runnable as written; with mend, a fault
    named above stands too, and installing alone would not be enough."""
    all = " ".join(packages)
    how = (f": sudo apt-get update && sudo apt-get install -y --no-install-recommends {all}" if sudo
           else f", as root: apt-get update && apt-get install -y --no-install-recommends {all}")
    return f"setup: {'mend the above and ' if mend else ''}install them, then run this again (on Debian or Ubuntu{how})"


def unset_line(packages, sudo=False):
    """The command that installs what the build needs with CXX unset."""
    return apt_line(packages, sudo).replace("setup: install them, then run this again",
                                            "setup: with CXX unset, install these instead")


@pytest.mark.parametrize("cxx, missing", [
    ("clang++", {"clang": "clang++"}),
    ("clang++ -stdlib=libc++", {"clang": "clang++"}),
    ("clang++-15", {"clang-15": "clang++-15"}),
    ("g++-12 -O2", {"g++-12": "g++-12"}),
    ("c++", {"g++": "c++"}),
    # a launcher that is there does not stand for the compiler after it
    ("ccache g++", {"g++": "g++"}),
    ("ccache clang++ -stdlib=libc++", {"clang": "clang++"}),
    # a launcher that is missing does not hide the compiler after it
    ("distcc g++", {"distcc": "distcc", "g++": "g++"}),
    ("sccache clang++", {"sccache": "sccache", "clang": "clang++"}),
    ("icecc g++-12", {"icecc": "icecc", "g++-12": "g++-12"}),
], ids=["name", "name-and-flags", "versioned-clang", "versioned-gxx", "cxx", "launcher", "launcher-and-flags",
        "missing-launcher", "sccache", "icecc"])
def test_what_cxx_names_and_apt_brings_is_announced_and_installed_then_named_with_its_sudo_apt_line(
        tmp_path, cxx, missing):
    sandbox = Sandbox(tmp_path)  # holds ccache, no other launcher and no compiler; what apt installs brings none
    write_stub(sandbox.bin / "ccache", 'exec "$@"')  # runs the compiler it is given, as ccache does
    sandbox.cxx = cxx
    rc, lines = sandbox.run()
    packages = list(missing)
    whys = [f"{command} is not found (CXX={cxx})" for command in missing.values()]
    assert rc == 1
    assert announced_before_install(lines, [f"setup: installing {package} with apt (sudo): {why}"
                                            for package, why in zip(packages, whys)])
    assert apt_installs(lines) == [[exact(package) for package in packages]]
    assert sandbox.installed() == packages
    assert missing_block(lines) == (packages, 1)
    assert [f"setup:   {package}: {why}" for package, why in zip(packages, whys)] == \
        [line for line in lines if line.startswith("setup:   ")]
    # this user has sudo: the command to run again is the one that failed here, as written; with CXX unset
    # the build needs the g++ that is not here either
    assert lines[-3:] == [apt_line(packages, sudo=True), other_cxx(), unset_line(["g++"], sudo=True)]


@pytest.mark.parametrize("cxx, fault", [
    ("icpx", "icpx is not found (install it"),
    ("{tmp}/nowhere/g++", "{tmp}/nowhere/g++ is not found (no such file"),
    ("{tmp}", "{tmp} exists but is not executable (a directory"),
    ("{tmp}/notes.txt -O2", "{tmp}/notes.txt exists but is not executable (a file without execute permission"),
    ("ccache {tmp}/notes.txt", "{tmp}/notes.txt exists but is not executable (a file without execute permission"),
], ids=["unknown", "path", "directory", "text-file", "launcher-and-text-file"])
def test_a_cxx_that_apt_cannot_bring_is_named_with_why_it_does_not_run_and_nothing_is_installed(tmp_path, cxx, fault):
    sandbox = Sandbox(tmp_path)
    write_stub(sandbox.bin / "ccache", 'exec "$@"')
    (tmp_path / "notes.txt").write_text("g++\n")
    sandbox.cxx, fault = cxx.format(tmp=tmp_path), fault.format(tmp=tmp_path)
    rc, lines = sandbox.run()
    assert (rc, said(lines)) == (1, [
        f"setup: CXX={sandbox.cxx}: {fault}; or name a C++20 compiler that is there, or unset CXX and install g++)",
        unset_line(["g++"], sudo=True)])
    assert calls(lines) == []


def test_a_cxx_at_fault_where_a_cxx20_compiler_is_on_path_is_told_to_unset_cxx_alone(tmp_path):
    sandbox = Sandbox(tmp_path)
    write_stub(sandbox.bin / "g++", compiler_stub())
    sandbox.cxx = "icpx"
    rc, lines = sandbox.run()
    assert (rc, said(lines)) == (1, [
        "setup: CXX=icpx: icpx is not found (install it; or name a C++20 compiler that is there, or unset CXX)"])


@pytest.mark.parametrize("cxx", ["-O2", "ccache", "sccache -O2", "ccache distcc"])
def test_a_cxx_of_flags_or_launchers_alone_is_said_to_name_no_compiler_before_anything_is_installed(tmp_path, cxx):
    # ccache is missing here: installing it, as for "ccache g++", would leave CXX naming no compiler still
    sandbox = Sandbox(tmp_path, ccache=False)
    sandbox.cxx = cxx
    rc, lines = sandbox.run()
    assert rc == 1
    assert calls(lines) == [] and sandbox.installed() == []
    assert said(lines) == [f"setup: CXX={cxx} names no compiler (name a C++20 compiler, or unset CXX and install g++)",
                           "setup: missing (nothing is installed until the above is mended):",
                           "setup:   ccache (optional): ccache is missing (it speeds rebuilds up)",
                           apt_line(["ccache"], sudo=True, mend=True), unset_line(["g++", "ccache"], sudo=True)]


def test_a_launcher_alone_where_a_cxx20_compiler_is_on_path_is_told_to_unset_cxx_alone(tmp_path):
    sandbox = Sandbox(tmp_path)
    write_stub(sandbox.bin / "g++", compiler_stub())
    sandbox.cxx = "ccache"
    assert sandbox.run() == (1, ["setup: CXX=ccache names no compiler (name a C++20 compiler, or unset CXX)"])


@pytest.mark.skipif(os.path.lexists("/usr/bin/clang++"), reason="this machine has /usr/bin/clang++")
def test_a_missing_cxx_at_the_path_apt_installs_to_is_wanted_from_apt(tmp_path):
    sandbox = Sandbox(tmp_path, uid=0, brings={"clang": {"clang++": compiler_stub()}})
    sandbox.cxx = "/usr/bin/clang++"
    rc, lines = sandbox.run()
    # the stub's clang++ lands on PATH, not in /usr/bin: the survey after the install still misses it
    assert rc == 1
    assert announced_before_install(lines, ["setup: installing clang with apt: /usr/bin/clang++ is not found "
                                            "(CXX=/usr/bin/clang++)"])
    assert sandbox.installed() == ["clang"]


PYTHON3_LINES = ["setup:   python3: no Python interpreter 'python3'",
                 "setup:   python3-venv: the project's environment .venv/ is made from apt's python3 with it",
                 "setup:   python3-dev: the module builds against python3's headers"]
OTHER_PYTHON = "setup: or name a Python 3.11 or later with PYTHON=..."


@pytest.mark.parametrize("cxx, sudo, why, block", [
    ("clang++", False, "not root, and no sudo to install them with",
     ["setup:   clang: clang++ is not found (CXX=clang++)", *PYTHON3_LINES,
      "setup:   ccache (optional): ccache is missing (it speeds rebuilds up)"]),
    ("clang++", "refuses", SUDO_REFUSES,
     ["setup:   clang: clang++ is not found (CXX=clang++)", *PYTHON3_LINES,
      "setup:   ccache (optional): ccache is missing (it speeds rebuilds up)"]),
    # the launcher CMake runs first is required, not the optional ccache
    ("ccache g++", False, "not root, and no sudo to install them with",
     ["setup:   ccache: ccache is not found (CXX=ccache g++)", "setup:   g++: g++ is not found (CXX=ccache g++)",
      *PYTHON3_LINES]),
], ids=["clang-no-sudo", "clang-sudo-refuses", "ccache-gxx-no-sudo"])
def test_a_missing_cxx_on_a_bare_machine_is_named_with_everything_else_in_one_message(tmp_path, cxx, sudo, why, block):
    sandbox = Sandbox(tmp_path, sudo=sudo, python=False, ccache=False)
    sandbox.cxx = cxx
    rc, lines = sandbox.run()
    packages = [line.split()[1].rstrip(":") for line in block]
    assert rc == 1
    assert calls(lines) == [] and sandbox.installed() == []
    start = lines.index(f"setup: missing ({why}):")
    # unsetting CXX takes g++, the rest without what CXX names, and ccache
    assert lines[start:] == [f"setup: missing ({why}):", *block, apt_line(packages), other_cxx(), OTHER_PYTHON,
                             unset_line(["g++", *PYTHON3_PACKAGES, "ccache"])]
    assert missing_block(lines) == (packages, 1)


@pytest.mark.parametrize("uid, how", [(1000, "apt (sudo)"), (0, "apt")], ids=["user", "root"])
@pytest.mark.parametrize("cxx, gives", [
    ("clang++", [("clang", "clang++")]),
    ("ccache g++", [("ccache", "ccache"), ("g++", "g++")]),
], ids=["clang", "ccache-gxx"])
def test_a_missing_cxx_that_apt_brings_is_announced_then_installed_as_gxx_is_without_cxx(tmp_path, uid, how, cxx, gives):
    # what each package leaves on PATH: a launcher that runs the compiler it is given, or a compiler
    brings = {package: {command: 'exec "$@"' if command == "ccache" else compiler_stub()} for package, command in gives}
    sandbox = Sandbox(tmp_path, uid=uid, brings=brings, ccache="ccache" not in brings)
    sandbox.cxx = cxx
    rc, lines = sandbox.run(show_cxx=True)
    assert rc == 0, lines
    assert said(lines)[0] == update_line([package for package, _ in gives], sudo=uid != 0)
    assert announced_before_install(lines, [f"setup: installing {package} with {how}: {command} is not found "
                                            f"(CXX={cxx})" for package, command in gives])
    assert apt_installs(lines) == [[exact(package) for package, _ in gives]]
    assert sandbox.installed() == [package for package, _ in gives]
    assert any(call.startswith("[sudo") for call in calls(lines)) == (uid != 0)
    assert lines[-1] == f"CXX={cxx}"
    assert not any(line.startswith("setup: missing") for line in lines)


@pytest.mark.parametrize("uid, sudo, sudo_line", [(1000, True, True), (0, False, False), (1000, "refuses", False)],
                         ids=["user", "root", "sudo-refuses"])
def test_a_cxx_that_apt_cannot_bring_is_named_with_what_apt_can_and_nothing_is_installed(tmp_path, uid, sudo,
                                                                                          sudo_line):
    sandbox = Sandbox(tmp_path, uid=uid, sudo=sudo, python=False, ccache=False)
    sandbox.cxx = "icpx"
    rc, lines = sandbox.run()
    assert rc == 1
    assert calls(lines) == []
    # a sudo line only for a user sudo is seen to run apt-get for, without asking a password
    assert lines == ["setup: CXX=icpx: icpx is not found (install it; or name a C++20 compiler that is there, "
                     "or unset CXX and install g++)",
                     "setup: missing (nothing is installed until the above is mended):", *PYTHON3_LINES,
                     "setup:   ccache (optional): ccache is missing (it speeds rebuilds up)",
                     apt_line([*PYTHON3_PACKAGES, "ccache"], sudo=sudo_line, mend=True), OTHER_PYTHON,
                     unset_line(["g++", *PYTHON3_PACKAGES, "ccache"], sudo=sudo_line)]


def too_old(cxx, compiler, unset="unset CXX and install g++"):
    return (f"setup: CXX={cxx}: {compiler} does not build C++20 (name a compiler that does, e.g. g++ 10 or later, "
            f"or {unset})")


def test_a_cxx_too_old_and_a_python_that_is_not_there_are_named_together(tmp_path):
    sandbox = Sandbox(tmp_path)
    write_stub(sandbox.bin / "old-c++", compiler_stub("-std=c++17"))
    sandbox.cxx, sandbox.python = "old-c++", "python3.99"
    assert sandbox.run() == (1, [
        too_old("old-c++", "old-c++"),
        "setup: no Python interpreter 'python3.99' (name one with PYTHON=...)",
        unset_line(["g++"], sudo=True)])


def test_a_launcher_before_a_cxx_that_is_too_old_is_said_not_to_build_cxx20(tmp_path):
    sandbox = Sandbox(tmp_path)
    write_stub(sandbox.bin / "ccache", 'exec "$@"')
    write_stub(sandbox.bin / "old-c++", compiler_stub("-std=c++17"))
    write_stub(sandbox.bin / "g++", compiler_stub())
    sandbox.cxx = "ccache old-c++"
    assert sandbox.run() == (1, [too_old("ccache old-c++", "old-c++", unset="unset CXX")])


@pytest.mark.parametrize("uid, sudo", [(0, True), (1000, True), (1000, False), (1000, "refuses")],
                         ids=["root", "user", "no-sudo", "sudo-refuses"])
def test_a_missing_launcher_does_not_hide_a_compiler_too_old_and_nothing_is_installed(tmp_path, uid, sudo):
    sandbox = Sandbox(tmp_path, uid=uid, sudo=sudo, python=False, ccache=False, brings={"ccache": {"ccache": 'exec "$@"'}})
    write_stub(sandbox.bin / "oldcxx", compiler_stub("-std=c++17"))
    sandbox.cxx = "ccache oldcxx"
    rc, lines = sandbox.run()
    assert rc == 1
    assert calls(lines) == [] and sandbox.installed() == []
    assert not any("installing" in line for line in lines)
    assert said(lines)[:2] == [too_old("ccache oldcxx", "oldcxx"),
                               "setup: missing (nothing is installed until the above is mended):"]
    assert missing_block(lines) == (["ccache", *PYTHON3_PACKAGES], 1)


def test_the_cxx20_probe_runs_the_compiler_without_its_launcher(tmp_path):
    # sccache started by a probe stays up as a server for minutes after the set-up
    sandbox = Sandbox(tmp_path)
    write_stub(sandbox.bin / "sccache", f'echo "[sccache $*]" >>"{sandbox.log}"\nexec "$@"')
    write_stub(sandbox.bin / "g++", compiler_stub())
    sandbox.cxx = "sccache g++"
    assert sandbox.run() == (0, [])


def test_a_sudo_rule_that_allows_apt_get_alone_installs_through_it(tmp_path):
    # sudo runs apt-get and nothing else (env included), as a sudoers rule naming /usr/bin/apt-get does
    sandbox = Sandbox(tmp_path, brings={"g++": {"g++": "exit 0"}})
    sudo_refusing(sandbox, '[ "$1" != apt-get ]')
    rc, lines = sandbox.run()
    assert rc == 0
    assert apt_installs(lines) == [[exact("g++")]]
    assert not any("password" in line or line.startswith("setup: missing") for line in lines)


def test_a_sudo_that_allows_the_update_but_not_the_install_is_found_out_before_announcing(tmp_path):
    sandbox = Sandbox(tmp_path, brings={"g++": {"g++": "exit 0"}})
    sudo_refusing(sandbox, '[ "$2" = install ]')
    rc, lines = sandbox.run()
    assert rc == 1
    assert apt_installs(lines) == [] and sandbox.installed() == []
    assert calls(lines) == ["[sudo -n apt-get update -q]", "[apt-get update -q]"]
    assert not any("installing" in line for line in lines)
    assert "setup: missing (sudo does not run apt-get install for this user without a password):" in lines
    assert apt_line(["g++"]) in lines


def test_a_cxx_that_is_there_but_too_old_stops_without_installing(tmp_path):
    sandbox = Sandbox(tmp_path)
    write_stub(sandbox.bin / "old-c++", compiler_stub("-std=c++17"))
    sandbox.cxx = "old-c++"
    assert sandbox.run() == (1, [too_old("old-c++", "old-c++"), unset_line(["g++"], sudo=True)])


GXX13 = "setup: CXX=g++-13: g++-13 is not found, and apt has no package g++-13 to bring it (name a C++20 compiler " \
        "that is there, or unset CXX and install g++)"


@pytest.mark.parametrize("uid, sudo", [(0, True), (1000, True), (1000, False), (1000, "refuses")],
                         ids=["root", "user", "no-sudo", "sudo-refuses"])
def test_a_package_apt_does_not_have_is_named_and_never_read_as_a_pattern(tmp_path, uid, sudo):
    # Debian 12 has no g++-13: apt-get install g++-13 would select clang-13, libclang-13-dev and the like
    sandbox = Sandbox(tmp_path, uid=uid, sudo=sudo, python=False)
    sandbox.cxx = "g++-13"
    rc, lines = sandbox.run()
    assert rc == 1
    assert sandbox.installed() == [] and apt_installs(lines) == []
    assert not any("installing" in line for line in lines)
    assert GXX13 in said(lines)
    assert not any("g++-13" in line for line in said(lines) if "apt-get install" in line)
    assert missing_block(lines) == (PYTHON3_PACKAGES, 1)
    # the advice names only packages apt has
    assert said(lines)[-1] == unset_line(["g++", *PYTHON3_PACKAGES], sudo=sudo is True and uid != 0)


@pytest.mark.parametrize("uid", [0, 1000], ids=["root", "user"])
def test_a_versioned_compiler_apt_does_not_have_is_named_before_anything_is_installed(tmp_path, uid):
    sandbox = Sandbox(tmp_path, uid=uid, brings={"clang": {"clang++": "exit 0"}})
    sandbox.cxx = "clang++-20"
    rc, lines = sandbox.run()
    assert rc == 1
    assert sandbox.installed() == [] and apt_installs(lines) == []
    assert said(lines)[:2] == [update_line(["clang-20"], sudo=uid != 0),
                               "setup: CXX=clang++-20: clang++-20 is not found, and apt has no package clang-20 to "
                               "bring it (name a C++20 compiler that is there, or unset CXX and install g++)"]
    assert not any("installing" in line for line in lines)


def test_an_optional_package_apt_does_not_have_is_said_and_left_out(tmp_path):
    sandbox = Sandbox(tmp_path, uid=0, ccache=False, universe=[name for name in DEBIAN12 if name != "ccache"])
    write_stub(sandbox.bin / "c++", compiler_stub())
    rc, lines = sandbox.run()
    assert rc == 0
    assert said(lines) == [update_line(["ccache"]), "setup: apt has no package ccache; going on without it (ccache "
                           "is missing (it speeds rebuilds up))"]
    assert apt_installs(lines) == []


def test_names_that_cannot_be_looked_up_are_advised_so_that_apt_reads_no_pattern(tmp_path):
    # no package lists, and no sudo to update them: the advice must not install what a pattern selects
    sandbox = Sandbox(tmp_path, sudo=False, lists=False)
    sandbox.cxx = "g++-13"
    rc, lines = sandbox.run()
    assert rc == 1
    advice = next(line for line in lines if line.startswith("setup: install them"))
    install = shlex.split(advice[advice.index("apt-get install"):-1])
    assert install == ["apt-get", "install", "-y", "--no-install-recommends", exact("g++-13")]
    # run as written (after the update it begins with), it finds no g++-13 and installs nothing
    env = {"PATH": sandbox.path}
    subprocess.run([str(sandbox.bin / "apt-get"), "update"], env=env, check=True, capture_output=True)
    done = subprocess.run([str(sandbox.bin / "apt-get"), *install[1:]], env=env, capture_output=True, text=True)
    assert done.returncode == 100 and sandbox.installed() == []
    # the same line with the bare name selects clang-13 and its kin
    subprocess.run([str(sandbox.bin / "apt-get"), "install", "g++-13"], env=env, capture_output=True)
    assert "clang-13" in sandbox.installed()


def test_a_machine_that_has_everything_installs_nothing_and_asks_nothing(tmp_path):
    # the machine's own compiler (CXX where set), Python and GoogleTest, as setup.sh finds them
    sandbox = Sandbox(tmp_path)
    sandbox.path += os.pathsep + os.environ["PATH"]
    sandbox.cxx = os.environ.get("CXX")
    sandbox.python = os.environ.get("PYTHON")
    sandbox.venv = ROOT / ".venv"
    sandbox.gtest = None
    assert sandbox.run() == (0, [])


def test_an_old_cxx_first_on_path_gives_way_to_the_gxx_apt_installs(tmp_path):
    sandbox = Sandbox(tmp_path, brings={"g++": {"g++": compiler_stub()}})
    write_stub(sandbox.bin / "c++", compiler_stub("-std=c++17"))
    rc, lines = sandbox.run(show_cxx=True)
    assert rc == 0, lines
    assert announced_before_install(lines, [f"setup: installing g++ with apt (sudo): {sandbox.bin}/c++ does not "
                                            "build C++20"])
    assert apt_installs(lines) == [[exact("g++")]]
    assert lines[-2:] == [f"setup: compiling with {sandbox.bin}/g++ ({sandbox.bin}/c++ does not build C++20)",
                          f"CXX={sandbox.bin}/g++"]


def test_an_old_cxx_first_on_path_gives_way_to_a_gxx_already_there(tmp_path):
    sandbox = Sandbox(tmp_path)
    write_stub(sandbox.bin / "c++", compiler_stub("-std=c++17"))
    write_stub(sandbox.bin / "g++", compiler_stub())
    assert sandbox.run(show_cxx=True) == (0, [
        f"setup: compiling with {sandbox.bin}/g++ ({sandbox.bin}/c++ does not build C++20)", f"CXX={sandbox.bin}/g++"])


def test_an_old_cxx_and_nothing_better_is_not_taken_for_cxx20(tmp_path):
    sandbox = Sandbox(tmp_path)
    write_stub(sandbox.bin / "c++", compiler_stub("-std=c++17"))
    rc, lines = sandbox.run()
    assert rc == 1
    assert apt_installs(lines) == [[exact("g++")]]
    assert f"setup:   g++: {sandbox.bin}/c++ does not build C++20" in lines


@pytest.mark.parametrize("uid, how", [(1000, "apt (sudo)"), (0, "apt")], ids=["user", "root"])
def test_without_python3_installs_it_with_its_venv_and_dev_packages(tmp_path, uid, how):
    sandbox = Sandbox(tmp_path, uid=uid, python=False)
    write_stub(sandbox.bin / "c++", compiler_stub())
    rc, lines = sandbox.run()
    assert rc == 1
    assert announced_before_install(lines, [
        f"setup: installing python3 with {how}: no Python interpreter 'python3'",
        f"setup: installing python3-venv with {how}: the project's environment .venv/ is made from apt's python3 "
        "with it",
        f"setup: installing python3-dev with {how}: the module builds against python3's headers"])
    assert apt_installs(lines) == [PYTHON3_PACKAGES]
    assert missing_block(lines) == (PYTHON3_PACKAGES, 1)
    assert lines[-1] == "setup: or name a Python 3.11 or later with PYTHON=..."


def test_without_python3_and_without_sudo_names_it_and_installs_nothing(tmp_path):
    sandbox = Sandbox(tmp_path, sudo=False, python=False)
    write_stub(sandbox.bin / "c++", compiler_stub())
    rc, lines = sandbox.run()
    assert rc == 1
    assert calls(lines) == []
    assert lines[0] == "setup: missing (not root, and no sudo to install them with):"
    assert missing_block(lines) == (PYTHON3_PACKAGES, 1)


def test_everything_missing_without_sudo_is_named_in_one_message(tmp_path):
    sandbox = Sandbox(tmp_path, sudo=False, python=False, ccache=False)
    sandbox.gtest = False
    rc, lines = sandbox.run()
    assert rc == 1
    assert calls(lines) == []
    assert missing_block(lines) == (["g++", *PYTHON3_PACKAGES, "libgtest-dev", "ccache"], 1)
    assert "setup:   ccache (optional): ccache is missing (it speeds rebuilds up)" in lines
    # a container image may hold no package lists: without the update apt-get finds none of them
    assert apt_line(["g++", *PYTHON3_PACKAGES, "libgtest-dev", "ccache"]) in lines


@pytest.mark.parametrize("sudo", [False, "refuses"], ids=["no-sudo", "sudo-refuses"])
def test_the_quickstarts_stop_names_what_the_tests_need_too_in_its_apt_lines(tmp_path, sudo):
    # a user without root runs both commands: one trip to root must do for both
    sandbox = Sandbox(tmp_path, sudo=sudo, python=False)
    sandbox.gtest, sandbox.no_gtest, sandbox.cxx = False, True, "clang++"
    rc, lines = sandbox.run()
    assert rc == 1
    assert calls(lines) == [] and sandbox.installed() == []
    assert missing_block(lines) == (["clang", *PYTHON3_PACKAGES, "libgtest-dev"], 1)
    assert "setup:   libgtest-dev (for the tests): GoogleTest is missing (the C++ tests need it)" in lines
    assert apt_line(["clang", *PYTHON3_PACKAGES, "libgtest-dev"]) in lines
    assert lines[-1] == unset_line(["g++", *PYTHON3_PACKAGES, "libgtest-dev"])


def test_the_quickstart_as_root_installs_what_it_needs_and_not_what_only_the_tests_need(tmp_path):
    sandbox = Sandbox(tmp_path, uid=0, python=False)
    sandbox.gtest, sandbox.no_gtest = False, True
    write_stub(sandbox.bin / "c++", compiler_stub())
    _, lines = sandbox.run()
    assert apt_installs(lines) == [PYTHON3_PACKAGES]
    assert not any(line.startswith("setup: installing libgtest-dev") for line in lines)


def test_everything_missing_as_root_is_installed_in_one_apt_call(tmp_path):
    sandbox = Sandbox(tmp_path, uid=0, python=False, ccache=False, lists=False, install_fails=True)
    sandbox.gtest = False
    rc, lines = sandbox.run()
    assert rc == 1
    everything = ["g++", *PYTHON3_PACKAGES, "libgtest-dev", "ccache"]
    assert said(lines)[0] == update_line(everything)
    assert [line.split()[2] for line in said(lines)[1:7]] == everything
    assert calls(lines)[0] == "[apt-get update -q]"
    # the second call leaves out ccache, which the build can do without
    assert apt_installs(lines) == [list(map(exact, everything)), list(map(exact, everything[:-1]))]


def test_ccache_alone_missing_without_sudo_is_no_reason_to_stop(tmp_path):
    sandbox = Sandbox(tmp_path, sudo=False, ccache=False)
    write_stub(sandbox.bin / "c++", compiler_stub())
    assert sandbox.run() == (0, [])


# Configuring a build dir: CMake takes a compiler on a build dir's first configure only, and keeps it after.
# These run CMake on a one-file project, with compilers that run this machine's under other names.

def build_tool(name):
    """cmake or ninja: on PATH, or beside the interpreter (pip's)."""
    found = shutil.which(name) or shutil.which(name, path=sysconfig.get_path("scripts"))
    if found is None:
        pytest.skip(f"no {name}")
    return found


class BuildDir:
    """A one-file CMake project and a PATH whose first directory holds c++, the compiler CMake takes where CXX is
    not set, g++ (a link to it: the same compiler by another name) and other-c++ (another compiler)."""

    def __init__(self, tmp_path):
        self.src = tmp_path / "src"
        self.src.mkdir()
        (self.src / "CMakeLists.txt").write_text("cmake_minimum_required(VERSION 3.20)\nproject(one LANGUAGES CXX)\n"
                                                 "add_executable(one one.cpp)\n")
        (self.src / "one.cpp").write_text("int main() { return 0; }\n")
        self.bin = tmp_path / "bin"
        self.bin.mkdir()
        write_stub(self.bin / "c++", compiler_stub())
        (self.bin / "g++").symlink_to(self.bin / "c++")
        write_stub(self.bin / "other-c++", compiler_stub())
        self.path = os.pathsep.join([str(self.bin), *{str(Path(build_tool(t)).parent) for t in ("cmake", "ninja")},
                                     os.environ["PATH"]])
        self.build = tmp_path / "build"

    def configure(self, cxx=None):
        env = {"PATH": self.path, "HOME": os.environ.get("HOME", "/")}
        if cxx is not None:
            env["CXX"] = cxx
        script = 'source "$1/setup-system.sh"; source "$1/configure.sh"; PY="$2"; orvane_configure "$3"'
        done = subprocess.run([BASH, "-c", script, "-", str(ROOT / "scripts"), sys.executable, str(self.build)],
                              cwd=self.src, env=env, stdin=subprocess.DEVNULL, capture_output=True, text=True,
                              timeout=300)
        assert done.returncode == 0, done.stdout + done.stderr
        return said(done.stdout.splitlines())

    def compiler(self):
        """The compiler the build dir's cache names, and the command its build runs."""
        cache = (self.build / "CMakeCache.txt").read_text().splitlines()
        cached = next(line.split("=", 1)[1] for line in cache if line.startswith("CMAKE_CXX_COMPILER:"))
        rules = (self.build / "build.ninja").read_text() + (self.build / "CMakeFiles" / "rules.ninja").read_text()
        assert f"{cached} " in rules
        return cached

    def module(self):
        """A module as the build leaves one, to be removed with a build dir configured anew."""
        (self.build / "python").mkdir(exist_ok=True)
        (self.build / "python" / "one.so").touch()
        return self.build / "python" / "one.so"


def test_a_build_dir_is_configured_anew_for_a_cxx_naming_another_compiler_and_says_so(tmp_path):
    build = BuildDir(tmp_path)
    assert build.configure() == []
    assert build.compiler() == f"{build.bin}/c++"
    module = build.module()
    assert build.configure("other-c++") == [
        f"setup: {build.build} was configured with the compiler {build.bin}/c++; configuring it with CXX=other-c++"]
    assert build.compiler() == f"{build.bin}/other-c++"
    assert not module.exists()
    # the same CXX again keeps the build dir and its modules
    module = build.module()
    assert build.configure("other-c++") == [] and module.exists()
    # with CXX unset, the compiler a new build dir takes, as the same command in a new checkout would
    assert build.configure() == [
        f"setup: {build.build} was configured with the compiler {build.bin}/other-c++; configuring it with "
        f"{build.bin}/c++, which CMake takes where CXX is not set"]
    assert build.compiler() == f"{build.bin}/c++"
    assert not module.exists()


def test_a_cxx_naming_the_build_dirs_compiler_another_way_keeps_it(tmp_path):
    build = BuildDir(tmp_path)
    build.configure()
    module = build.module()
    for cxx in ["g++", f"{build.bin}/c++", "c++"]:
        assert build.configure(cxx) == [], cxx
    assert build.compiler() == f"{build.bin}/c++" and module.exists()


def test_a_build_dir_configured_for_another_interpreter_is_configured_anew_and_its_modules_removed(tmp_path):
    build = BuildDir(tmp_path)
    build.configure()
    (build.build / "interpreter").write_text("/usr/bin/python3.9 3.9.2 numpy 1.19.5\n")
    module = build.module()
    assert build.configure() == [f"setup: {build.build} was configured for another interpreter; configuring it for "
                                 f"{sys.executable}"]
    assert not module.exists()
    assert (build.build / "interpreter").read_text().split()[0] == sys.executable


@pytest.mark.parametrize("first, second, same", [
    ("c++", "g++", True),
    ("c++", "other-c++", False),
    ("ccache c++", "ccache g++", True),
    ("c++", "ccache c++", False),
    ("c++ -O2", "c++", False),
    ("c++", "nowhere-c++", False),
    # a launcher's link stands for the compiler its name says: both run ccache, which runs two compilers
    ("{bin}/masquerade/c++", "{bin}/masquerade/other-c++", False),
    ("{bin}/masquerade/c++", "{bin}/masquerade/c++", True),
], ids=["link", "other", "launcher-and-link", "launcher", "flags", "missing", "masquerade", "masquerade-same"])
def test_two_compiler_commands_are_one_compiler_where_they_run_the_same_programs(tmp_path, first, second, same):
    bin = tmp_path / "bin"
    (bin / "masquerade").mkdir(parents=True)
    for name in ("c++", "other-c++", "ccache"):
        write_stub(bin / name, "exit 0")
    (bin / "g++").symlink_to(bin / "c++")
    for name in ("c++", "other-c++"):
        (bin / "masquerade" / name).symlink_to(bin / "ccache")
    script = ('source "$1/setup-system.sh"; source "$1/configure.sh"; '
              'orvane_compiler_identity "$2"; orvane_compiler_identity "$3"')
    done = subprocess.run([BASH, "-c", script, "-", str(ROOT / "scripts"), first.format(bin=bin),
                           second.format(bin=bin)], env={"PATH": f"{bin}{os.pathsep}{os.environ['PATH']}"},
                          capture_output=True, text=True, check=True)
    one, two = done.stdout.splitlines()
    assert (one == two) == same, (one, two)
