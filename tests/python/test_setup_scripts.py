"""The set-up scripts' survey of the system: what is missing (a C++20 compiler,
python3 with its venv and dev packages, GoogleTest, ccache) is installed with
one apt call, each package announced with why before it, or, where it cannot
be, named all at once before the scripts stop. apt-get, sudo, id and the
compilers are stubs recording their calls, so nothing is installed and no root
is needed."""

import os
import shutil
import subprocess
import sys
from pathlib import Path

import pytest

ROOT = Path(__file__).resolve().parents[2]
BASH = shutil.which("bash")
# What the survey runs besides the stubs, a compiler and Python.
TOOLS = ("bash", "env", "mktemp", "rm")
APT = "[apt-get install --no-install-recommends -y -qq"
PYTHON3_PACKAGES = ["python3", "python3-venv", "python3-dev"]


def real_compiler():
    return next(filter(None, map(shutil.which, ("c++", "g++", "clang++"))), None)


def write_stub(path, body):
    path.write_text(f"#!{BASH}\n{body}\n")
    path.chmod(0o755)


def compiler_stub(flags=""):
    """A compiler that runs this machine's, its last flags winning (an old default held to C++17)."""
    compiler = real_compiler()
    if compiler is None:
        pytest.skip("no C++ compiler on PATH")
    return f'PATH="{os.environ["PATH"]}" exec "{compiler}" "$@" {flags}'


class Sandbox:
    """A PATH directory holding what bash needs and stubs of id, sudo and apt-get
    that append their calls to the log the survey's output goes to, in order.
    Python is the interpreter running the tests, named by PYTHON, unless
    `python` is False (no python3 at all). sudo="refuses" is a sudo that this
    user may not use: it says so, exits with 1 and runs nothing."""

    def __init__(self, tmp_path, uid=1000, apt=True, sudo=True, install_gives=None, python=True, ccache=True):
        self.bin = tmp_path / "bin"
        self.bin.mkdir()
        self.log = tmp_path / "log"
        self.venv = tmp_path / "venv"
        for tool in TOOLS:
            (self.bin / tool).symlink_to(shutil.which(tool))
        write_stub(self.bin / "id", f"echo {uid}")
        if sudo == "refuses":
            write_stub(self.bin / "sudo", f'echo "[sudo $*]" >>"{self.log}"\n'
                       'echo "user is not in the sudoers file." >&2\nexit 1')
        elif sudo:
            write_stub(self.bin / "sudo", f'echo "[sudo $*]" >>"{self.log}"\nexec "$@"')
        if ccache:
            write_stub(self.bin / "ccache", "exit 0")
        if apt:
            # install_gives: the stubs (name: body) a successful install leaves on PATH, else the install fails
            if install_gives is None:
                install = "exit 100"
            else:
                copies = []
                for name, body in install_gives.items():
                    write_stub(tmp_path / f"installed-{name}", body)
                    copies.append(f'{shutil.which("cp")} "{tmp_path}/installed-{name}" "{self.bin}/{name}"')
                install = "; ".join(copies) + "; exit 0"
            write_stub(self.bin / "apt-get", f'echo "[apt-get $*]" >>"{self.log}"\n'
                       f'if [ "$1" = install ]; then {install}; fi')
        self.path = str(self.bin)
        self.cxx = None
        self.python = sys.executable if python else None
        self.gtest = True

    def run(self, show_cxx=False):
        env = {"PATH": self.path, "HOME": os.environ.get("HOME", "/"), "TMPDIR": str(self.log.parent),
               "ORVANE_VENV": str(self.venv)}
        if self.cxx is not None:
            env["CXX"] = self.cxx
        if self.python is not None:
            env["PYTHON"] = self.python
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


def calls(lines):
    return [line for line in lines if line.startswith("[")]


def apt_installs(lines):
    return [line[len(APT):-1].split() for line in lines if line.startswith(APT)]


def missing_block(lines):
    """The packages the one stop message names, in order, and how many such messages there are."""
    starts = [i for i, line in enumerate(lines) if line.startswith("setup: missing (")]
    named = [line.split()[1].rstrip(":") for line in lines if line.startswith("setup:   ")]
    return named, len(starts)


@pytest.mark.parametrize("uid, how", [(1000, "apt (sudo)"), (0, "apt")], ids=["user", "root"])
def test_without_compiler_says_so_before_asking_apt_for_gxx_and_stops_when_that_fails(tmp_path, uid, how):
    rc, lines = Sandbox(tmp_path, uid=uid).run()
    assert rc == 1
    assert lines[0] == f"setup: installing g++ with {how}: no C++ compiler found"
    assert calls(lines) and lines.index(calls(lines)[0]) == 1, "apt or sudo called before the message"
    assert apt_installs(lines) == [["g++"]]
    assert any(call.startswith("[sudo") for call in calls(lines)) == (uid != 0)
    assert missing_block(lines) == (["g++"], 1)
    assert "setup:   g++: no C++ compiler found" in lines
    assert lines[-1] == "setup: or name a C++20 compiler with CXX=..."


def test_without_compiler_goes_on_once_apt_installs_gxx(tmp_path):
    rc, lines = Sandbox(tmp_path, install_gives={"g++": "exit 0"}).run()
    assert rc == 0
    assert lines[0] == "setup: installing g++ with apt (sudo): no C++ compiler found"
    assert apt_installs(lines) == [["g++"]]
    assert not any(line.startswith("setup: missing") for line in lines)


def test_sudo_that_refuses_this_user_is_said_to_refuse_and_apt_is_not_asked_again(tmp_path):
    rc, lines = Sandbox(tmp_path, sudo="refuses", install_gives={"g++": "exit 0"}).run()
    assert rc == 1
    assert lines[:3] == ["setup: installing g++ with apt (sudo): no C++ compiler found",
                         "[sudo apt-get update -qq]", "user is not in the sudoers file."]
    assert apt_installs(lines) == []
    assert lines[3] == "setup: missing (sudo refused to run apt-get; its messages are above):"
    assert missing_block(lines) == (["g++"], 1)


def test_sudo_that_refuses_is_no_reason_to_stop_where_only_ccache_is_missing(tmp_path):
    sandbox = Sandbox(tmp_path, sudo="refuses", ccache=False)
    write_stub(sandbox.bin / "c++", compiler_stub())
    rc, lines = sandbox.run()
    assert rc == 0
    assert lines == ["setup: installing ccache with apt (sudo): ccache is missing (it speeds rebuilds up)",
                     "[sudo apt-get update -qq]", "user is not in the sudoers file."]


def test_apt_that_fails_under_sudo_is_not_taken_for_a_refusal(tmp_path):
    sandbox = Sandbox(tmp_path)
    write_stub(sandbox.bin / "apt-get", f'echo "[apt-get $*]" >>"{sandbox.log}"\nexit 100')  # no package lists
    rc, lines = sandbox.run()
    assert rc == 1
    assert apt_installs(lines) == [["g++"]]
    assert "setup: missing (apt-get did not install them; its messages are above):" in lines


def test_without_apt_stops_naming_what_to_install(tmp_path):
    rc, lines = Sandbox(tmp_path, apt=False).run()
    assert rc == 1
    assert lines[0] == "setup: missing (no apt-get here; the names are Debian's and Ubuntu's):"
    assert missing_block(lines) == (["g++"], 1)


OTHER_CXX = "setup: or name a C++20 compiler that is there with CXX=..., or unset CXX"


def apt_line(packages, sudo=False):
    """The one command the stop message gives for the packages, runnable as written."""
    all = " ".join(packages)
    how = (f": sudo apt-get update && sudo apt-get install -y --no-install-recommends {all}" if sudo
           else f", as root: apt-get update && apt-get install -y --no-install-recommends {all}")
    return f"setup: install them, then run this again (on Debian or Ubuntu{how})"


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
    sandbox = Sandbox(tmp_path)  # holds ccache, no other launcher and no compiler; apt installs nothing
    write_stub(sandbox.bin / "ccache", 'exec "$@"')  # runs the compiler it is given, as ccache does
    sandbox.cxx = cxx
    rc, lines = sandbox.run()
    packages = list(missing)
    whys = [f"{command} is not found (CXX={cxx})" for command in missing.values()]
    assert rc == 1
    assert lines[:len(packages)] == [f"setup: installing {package} with apt (sudo): {why}"
                                     for package, why in zip(packages, whys)]
    assert apt_installs(lines) == [packages]
    assert missing_block(lines) == (packages, 1)
    assert [f"setup:   {package}: {why}" for package, why in zip(packages, whys)] == \
        [line for line in lines if line.startswith("setup:   ")]
    # this user has sudo: the command to run again is the one that failed here, as written
    assert lines[-2:] == [apt_line(packages, sudo=True), OTHER_CXX]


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
    assert sandbox.run() == (1, [f"setup: CXX={sandbox.cxx}: {fault}; or name a C++20 compiler that is there, "
                                 "or unset CXX)"])


PYTHON3_LINES = ["setup:   python3: no Python interpreter 'python3'",
                 "setup:   python3-venv: the project's environment .venv/ is made from apt's python3 with it",
                 "setup:   python3-dev: the module builds against python3's headers"]
OTHER_PYTHON = "setup: or name a Python 3.11 or later with PYTHON=..."


@pytest.mark.parametrize("cxx, sudo, why, block", [
    ("clang++", False, "not root, and no sudo to install them with",
     ["setup:   clang: clang++ is not found (CXX=clang++)", *PYTHON3_LINES,
      "setup:   ccache (optional): ccache is missing (it speeds rebuilds up)"]),
    ("clang++", "refuses", "sudo refused to run apt-get; its messages are above",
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
    assert apt_installs(lines) == []
    start = lines.index(f"setup: missing ({why}):")
    assert lines[start:] == [f"setup: missing ({why}):", *block, apt_line(packages), OTHER_CXX, OTHER_PYTHON]
    assert missing_block(lines) == (packages, 1)


@pytest.mark.parametrize("uid, how", [(1000, "apt (sudo)"), (0, "apt")], ids=["user", "root"])
@pytest.mark.parametrize("cxx, gives", [
    ("clang++", [("clang", "clang++")]),
    ("ccache g++", [("ccache", "ccache"), ("g++", "g++")]),
], ids=["clang", "ccache-gxx"])
def test_a_missing_cxx_that_apt_brings_is_announced_then_installed_as_gxx_is_without_cxx(tmp_path, uid, how, cxx, gives):
    # what each package leaves on PATH: a launcher that runs the compiler it is given, or a compiler
    stubs = {command: 'exec "$@"' if command == "ccache" else compiler_stub() for _, command in gives}
    sandbox = Sandbox(tmp_path, uid=uid, install_gives=stubs, ccache="ccache" not in stubs)
    sandbox.cxx = cxx
    rc, lines = sandbox.run(show_cxx=True)
    assert rc == 0, lines
    assert lines[:len(gives)] == [f"setup: installing {package} with {how}: {command} is not found (CXX={cxx})"
                                  for package, command in gives]
    assert calls(lines) and lines.index(calls(lines)[0]) == len(gives), "apt or sudo called before the message"
    assert apt_installs(lines) == [[package for package, _ in gives]]
    assert any(call.startswith("[sudo") for call in calls(lines)) == (uid != 0)
    assert lines[-1] == f"CXX={cxx}"
    assert not any(line.startswith("setup: missing") for line in lines)


@pytest.mark.parametrize("uid, sudo", [(1000, True), (0, False)], ids=["user", "root"])
def test_a_cxx_that_apt_cannot_bring_is_named_with_what_apt_can_and_nothing_is_installed(tmp_path, uid, sudo):
    sandbox = Sandbox(tmp_path, uid=uid, python=False, ccache=False)
    sandbox.cxx = "icpx"
    rc, lines = sandbox.run()
    assert rc == 1
    assert calls(lines) == []
    assert lines == ["setup: CXX=icpx: icpx is not found (install it; or name a C++20 compiler that is there, "
                     "or unset CXX)",
                     "setup: missing (nothing is installed until the above is mended):", *PYTHON3_LINES,
                     "setup:   ccache (optional): ccache is missing (it speeds rebuilds up)",
                     apt_line([*PYTHON3_PACKAGES, "ccache"], sudo=sudo), OTHER_PYTHON]


def test_a_cxx_too_old_and_a_python_that_is_not_there_are_named_together(tmp_path):
    sandbox = Sandbox(tmp_path)
    write_stub(sandbox.bin / "old-c++", compiler_stub("-std=c++17"))
    sandbox.cxx, sandbox.python = "old-c++", "python3.99"
    assert sandbox.run() == (1, [
        "setup: CXX=old-c++ does not build C++20 (name a compiler that does, e.g. g++ 10 or later, or unset CXX)",
        "setup: no Python interpreter 'python3.99' (name one with PYTHON=...)"])


def test_a_launcher_before_a_cxx_that_is_too_old_is_said_not_to_build_cxx20(tmp_path):
    sandbox = Sandbox(tmp_path)
    write_stub(sandbox.bin / "ccache", 'exec "$@"')
    write_stub(sandbox.bin / "old-c++", compiler_stub("-std=c++17"))
    sandbox.cxx = "ccache old-c++"
    assert sandbox.run() == (1, ["setup: CXX=ccache old-c++ does not build C++20 (name a compiler that does, "
                                 "e.g. g++ 10 or later, or unset CXX)"])


def sudo_refusing(sandbox, test):
    """A sudo that refuses, as sudo does (exit 1), the commands for which the shell test holds, and runs the rest."""
    write_stub(sandbox.bin / "sudo", f'echo "[sudo $*]" >>"{sandbox.log}"\n'
               f'if {test}; then echo "sorry, user may not run $*." >&2; exit 1; fi\nexec "$@"')


def test_a_sudo_rule_that_allows_apt_get_alone_installs_through_it(tmp_path):
    # sudo runs apt-get and nothing else (env included), as a sudoers rule naming /usr/bin/apt-get does
    sandbox = Sandbox(tmp_path, install_gives={"g++": "exit 0"})
    sudo_refusing(sandbox, '[ "$1" != apt-get ]')
    rc, lines = sandbox.run()
    assert rc == 0
    assert apt_installs(lines) == [["g++"]]
    assert not any("sorry" in line or line.startswith("setup: missing") for line in lines)


def test_a_sudo_that_allows_the_update_but_refuses_the_install_is_said_to_refuse(tmp_path):
    sandbox = Sandbox(tmp_path, install_gives={"g++": "exit 0"})
    sudo_refusing(sandbox, '[ "$2" = install ]')
    rc, lines = sandbox.run()
    assert rc == 1
    assert apt_installs(lines) == []
    assert "setup: missing (sudo refused to run apt-get; its messages are above):" in lines
    assert calls(lines)[-1].startswith("[sudo apt-get install"), "apt asked again after sudo refused"


def test_a_cxx_that_is_there_but_too_old_stops_without_installing(tmp_path):
    sandbox = Sandbox(tmp_path)
    write_stub(sandbox.bin / "old-c++", compiler_stub("-std=c++17"))
    sandbox.cxx = "old-c++"
    assert sandbox.run() == (1, ["setup: CXX=old-c++ does not build C++20 (name a compiler that does, "
                                 "e.g. g++ 10 or later, or unset CXX)"])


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
    sandbox = Sandbox(tmp_path, install_gives={"g++": compiler_stub()})
    write_stub(sandbox.bin / "c++", compiler_stub("-std=c++17"))
    rc, lines = sandbox.run(show_cxx=True)
    assert rc == 0, lines
    assert lines[0] == f"setup: installing g++ with apt (sudo): {sandbox.bin}/c++ does not build C++20"
    assert apt_installs(lines) == [["g++"]]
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
    assert apt_installs(lines) == [["g++"]]
    assert f"setup:   g++: {sandbox.bin}/c++ does not build C++20" in lines


@pytest.mark.parametrize("uid, how", [(1000, "apt (sudo)"), (0, "apt")], ids=["user", "root"])
def test_without_python3_installs_it_with_its_venv_and_dev_packages(tmp_path, uid, how):
    sandbox = Sandbox(tmp_path, uid=uid, python=False)
    write_stub(sandbox.bin / "c++", compiler_stub())
    rc, lines = sandbox.run()
    assert rc == 1
    assert lines[:3] == [f"setup: installing python3 with {how}: no Python interpreter 'python3'",
                         f"setup: installing python3-venv with {how}: the project's environment .venv/ is made "
                         "from apt's python3 with it",
                         f"setup: installing python3-dev with {how}: the module builds against python3's headers"]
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


def test_everything_missing_as_root_is_installed_in_one_apt_call(tmp_path):
    sandbox = Sandbox(tmp_path, uid=0, python=False, ccache=False)
    sandbox.gtest = False
    rc, lines = sandbox.run()
    assert rc == 1
    everything = ["g++", *PYTHON3_PACKAGES, "libgtest-dev", "ccache"]
    assert [line.split()[2] for line in lines[:6]] == everything
    assert calls(lines)[0] == "[apt-get update -qq]"
    # the second call leaves out ccache, which the build can do without
    assert apt_installs(lines) == [everything, everything[:-1]]


def test_ccache_alone_missing_without_sudo_is_no_reason_to_stop(tmp_path):
    sandbox = Sandbox(tmp_path, sudo=False, ccache=False)
    write_stub(sandbox.bin / "c++", compiler_stub())
    assert sandbox.run() == (0, [])
