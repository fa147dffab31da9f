"""The Ctrl-C helper itself, in a child that starts with SIGINT ignored, as a test command run in the background
of a script does. Each child is bounded: a helper that waits for a signal that never comes fails here."""
import os
import subprocess
import sys
import textwrap

HERE = os.path.dirname(os.path.abspath(__file__))


def run_ignoring_sigint(args, cwd=None, timeout=30):
    env = dict(os.environ, PYTHONPATH=os.pathsep.join(filter(None, [HERE, os.environ.get("PYTHONPATH")])))
    # the shell's trap ignores SIGINT across exec, the way a background job inherits it
    return subprocess.run(["sh", "-c", 'trap "" INT; exec "$0" "$@"', sys.executable, *args], cwd=cwd, env=env,
                          capture_output=True, text=True, timeout=timeout)


def run_script(body):
    return run_ignoring_sigint(["-c", textwrap.dedent(body)])


def test_the_call_is_interrupted_and_the_ignored_handler_comes_back():
    child = run_script("""
        import signal, time
        from interrupting import assert_interrupted
        assert signal.getsignal(signal.SIGINT) is signal.SIG_IGN
        assert_interrupted(lambda: time.sleep(10))
        assert signal.getsignal(signal.SIGINT) is signal.SIG_IGN
        try:
            assert_interrupted(lambda: 1 / 0)
        except ZeroDivisionError:
            pass
        assert signal.getsignal(signal.SIGINT) is signal.SIG_IGN
        print("done")
    """)
    assert (child.returncode, child.stdout, child.stderr) == (0, "done\n", "")


def test_a_lost_signal_is_sent_again_and_the_test_fails_in_a_bounded_time():
    # the first KeyboardInterrupt is swallowed, as by work that clears a pending error
    child = run_script("""
        import signal, time
        from interrupting import assert_interrupted
        def swallow_the_first():
            try:
                time.sleep(10)
            except KeyboardInterrupt:
                pass
            time.sleep(10)
        started = time.monotonic()
        try:
            assert_interrupted(swallow_the_first, delay=0.1, within=0.5)
        except AssertionError as failure:
            print(str(failure).splitlines()[0])
        assert time.monotonic() - started < 5.0
        assert signal.getsignal(signal.SIGINT) is signal.SIG_IGN
        time.sleep(1.0)  # no further signal comes
        print("done")
    """)
    assert child.returncode == 0, child.stderr
    first, done = child.stdout.splitlines()
    assert first.startswith("KeyboardInterrupt came 0.") and first.endswith(" s after SIGINT")
    assert done == "done"


def test_a_call_that_never_polls_ends_the_run_with_its_traceback_past_pytest_capture(tmp_path):
    (tmp_path / "test_hang.py").write_text(textwrap.dedent("""
        import collections
        import itertools

        import interrupting


        def test_hang(monkeypatch):
            monkeypatch.setattr(interrupting, "HANG_SECONDS", 1.0)
            # an endless loop in C that holds the lock and never looks at a signal
            interrupting.assert_interrupted(lambda: collections.deque(itertools.repeat(None), maxlen=0))
    """))
    child = run_ignoring_sigint(["-m", "pytest", "-q", "-p", "no:cacheprovider", "-p", "conftest", "test_hang.py"],
                                cwd=tmp_path)
    assert child.returncode == 1
    assert "Timeout (0:00:02.2" in child.stderr
    assert 'test_hang.py", line 11 in <lambda>' in child.stderr
