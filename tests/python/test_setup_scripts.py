"""The set-up scripts' compiler check: with no C++20 compiler they say what they
install and why, then ask apt for g++, and stop with a clear message where
that does not help. apt-get, sudo and id are stubs recording their calls, so
nothing is installed and no root is needed."""

import os
import shutil
import subprocess
from pathlib import Path

import pytest

ROOT = Path(__file__).resolve().parents[2]
BASH = shutil.which("bash")
# What the check runs besides the stubs and a compiler.
TOOLS = ("bash", "env", "mktemp", "rm")
NO_CXX20 = "setup: no C++20 compiler found (install g++ 10 or later, e.g. apt-get install g++, or name one with CXX=...)"


def real_compiler():
    return next(filter(None, map(shutil.which, ("c++", "g++", "clang++"))), None)


def write_stub(path, body):
    path.write_text(f"#!{BASH}\n{body}\n")
    path.chmod(0o755)


class Sandbox:
    """A PATH directory holding what bash needs and stubs of id, sudo and apt-get
    that append their calls to the log the check's output goes to, in order."""

    def __init__(self, tmp_path, uid=1000, apt=True, install_gives=None):
        self.bin = tmp_path / "bin"
        self.bin.mkdir()
        self.log = tmp_path / "log"
        for tool in TOOLS:
            (self.bin / tool).symlink_to(shutil.which(tool))
        write_stub(self.bin / "id", f"echo {uid}")
        write_stub(self.bin / "sudo", f'echo "[sudo $*]" >>"{self.log}"\nexec "$@"')
        if apt:
            # install_gives: the g++ that a successful install leaves on PATH, else the install fails
            if install_gives is None:
                install = "exit 100"
            else:
                gxx = tmp_path / "installed-g++"
                write_stub(gxx, install_gives)
                install = f'exec {shutil.which("cp")} "{gxx}" "{self.bin}/g++"'
            write_stub(self.bin / "apt-get", f'echo "[apt-get $*]" >>"{self.log}"\n'
                       f'if [ "$1" = install ]; then {install}; fi')
        self.path = str(self.bin)
        self.cxx = None

    def run(self):
        env = {"PATH": self.path, "HOME": os.environ.get("HOME", "/"), "TMPDIR": str(self.log.parent)}
        if self.cxx is not None:
            env["CXX"] = self.cxx
        with open(self.log, "ab") as log:
            done = subprocess.run([BASH, "-c", 'source "$1"; orvane_require_cxx', "-",
                                   str(ROOT / "scripts" / "setup-system.sh")],
                                  env=env, stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT,
                                  timeout=60)
        return done.returncode, self.log.read_text().splitlines()


def installs(lines):
    return [line for line in lines if line.startswith("[")]


@pytest.mark.parametrize("uid, how", [(1000, "apt (sudo)"), (0, "apt")], ids=["user", "root"])
def test_without_compiler_says_so_before_asking_apt_for_gxx_and_stops_when_that_fails(tmp_path, uid, how):
    rc, lines = Sandbox(tmp_path, uid=uid).run()
    assert rc == 1
    assert lines[0] == f"setup: installing g++ with {how}: no C++ compiler found"
    calls = installs(lines)
    assert calls and lines.index(calls[0]) == 1, "apt or sudo called before the message"
    assert "[apt-get install -y -qq g++]" in calls
    assert any(call.startswith("[sudo") for call in calls) == (uid != 0)
    assert lines[-1] == NO_CXX20


def test_without_compiler_goes_on_once_apt_installs_gxx(tmp_path):
    rc, lines = Sandbox(tmp_path, install_gives="exit 0").run()
    assert rc == 0
    assert lines[0] == "setup: installing g++ with apt (sudo): no C++ compiler found"
    assert "[apt-get install -y -qq g++]" in installs(lines)
    assert not any(line.startswith("setup: no C++20") for line in lines)


def test_without_apt_stops_naming_what_to_install(tmp_path):
    assert Sandbox(tmp_path, apt=False).run() == (1, [NO_CXX20])


def test_a_cxx_that_names_no_compiler_stops_without_installing(tmp_path):
    sandbox = Sandbox(tmp_path)
    sandbox.cxx = str(tmp_path / "nowhere" / "g++")
    assert sandbox.run() == (1, [f"setup: CXX={sandbox.cxx} does not build C++20 (name a compiler that does, "
                                 "e.g. g++ 10 or later, or unset CXX)"])


def test_a_working_compiler_installs_nothing(tmp_path):
    # the machine's own compiler (CXX where set), as the build finds it
    sandbox = Sandbox(tmp_path)
    sandbox.path += os.pathsep + os.environ["PATH"]
    sandbox.cxx = os.environ.get("CXX")
    assert sandbox.run() == (0, [])


def test_a_compiler_held_to_cxx17_is_not_taken_for_cxx20(tmp_path):
    compiler = real_compiler()
    if compiler is None:
        pytest.skip("no C++ compiler on PATH")
    sandbox = Sandbox(tmp_path, install_gives="exit 0")
    # the last -std wins; the installed g++ stands behind this c++, as an older default would
    write_stub(sandbox.bin / "c++", f'exec "{compiler}" "$@" -std=c++17')
    sandbox.path += os.pathsep + os.environ["PATH"]
    rc, lines = sandbox.run()
    assert rc == 1
    assert lines[0] == f"setup: installing g++ with apt (sudo): {sandbox.bin}/c++ does not build C++20"
    assert "[apt-get install -y -qq g++]" in installs(lines)
    assert lines[-1] == NO_CXX20
