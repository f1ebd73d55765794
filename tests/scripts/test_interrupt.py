"""Interrupting the run command and the Wine test runner as a person (Ctrl+C)
or a test runner (SIGTERM) does: at any point it leaves no process and no
folder behind, and says so in one line; a prefix whose first boot was
killed outright (kill -9) is made again by the next run. And two builds in
one folder take turns.

Every process of a run is recognised by a variable this test puts in the
run's environment, so that other Wine runs on the machine do not count.
Needs the win64 preset built; run with python3 tests/scripts/test_interrupt.py.
"""

import fcntl
import os
import secrets
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "scripts"))

from winedesk.desktop import start_xvfb  # noqa: E402  (the one place an X server is started)

MARK = "INTERRUPT_TEST_RUN"
PROGRAM = os.path.join(ROOT, "build", "win64", "app", "win64_test.exe")


def processes_of(value):
    """{pid: (command line, environment)} of the processes marked MARK=value."""
    needle = ("%s=%s" % (MARK, value)).encode()
    found = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/environ" % entry, "rb") as f:
                environ = f.read().split(b"\0")
            with open("/proc/%s/cmdline" % entry, "rb") as f:
                cmdline = f.read().replace(b"\0", b" ").decode(errors="replace").strip()
        except OSError:
            continue
        if needle in environ:
            env = dict(v.decode(errors="replace").split("=", 1) for v in environ if b"=" in v)
            found[int(entry)] = (cmdline, env)
    return found


def run_sessions():
    """The run command's session folders (logs and pictures) in build/run."""
    folder = os.path.join(ROOT, "build", "run")
    return {n for n in os.listdir(folder) if n.startswith("session")} if os.path.isdir(folder) else set()


def is_wine(pid):
    try:
        return os.path.basename(os.readlink("/proc/%d/exe" % pid)).startswith("wine")
    except OSError:
        return False


class Run:
    """One command started as a shell starts a foreground job: in a process
    group of its own, which Ctrl+C signals as a whole."""

    def __init__(self, test, cmd, env, tmpdir):
        self.test = test
        self.value = secrets.token_hex(8)
        self.tmpdir = tmpdir
        self.out = tempfile.TemporaryFile()
        self.err = tempfile.TemporaryFile()
        test.addCleanup(self.out.close)
        test.addCleanup(self.err.close)
        env = dict(env, TMPDIR=tmpdir, PYTHONDONTWRITEBYTECODE="1", **{MARK: self.value})
        self.proc = subprocess.Popen(cmd, cwd=ROOT, env=env, stdin=subprocess.DEVNULL, stdout=self.out,
                                     stderr=self.err, process_group=0)
        self.seen = {}

    def wait_for(self, words, timeout):
        """Waits until a Wine process of the run has all of `words` in its
        command line (not the command that was given the program's name)."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            found = processes_of(self.value)
            self.seen.update(found)
            if any(is_wine(pid) and all(w in cmd for w in words) for pid, (cmd, _) in found.items()):
                return
            if self.proc.poll() is not None:
                self.test.fail("the run ended (status %d) before %s ran: %s"
                               % (self.proc.returncode, words, self.stderr()))
            time.sleep(0.05)
        self.proc.kill()
        self.test.fail("no process %s within %d s" % (words, timeout))

    def interrupt(self, signum):
        os.killpg(self.proc.pid, signum)
        try:
            self.proc.wait(30)
        except subprocess.TimeoutExpired:
            os.killpg(self.proc.pid, signal.SIGKILL)
            self.test.fail("still running 30 s after %s" % signal.Signals(signum).name)

    def wait_gone(self, timeout):
        """The run's processes still there after up to `timeout` seconds."""
        deadline = time.monotonic() + timeout
        while (left := processes_of(self.value)) and time.monotonic() < deadline:
            time.sleep(0.1)
        return left

    def stderr(self):
        self.err.seek(0)
        return self.err.read().decode(errors="replace")

    def displays(self):
        """The virtual displays the run's Wine processes used."""
        return {env["DISPLAY"] for cmd, env in self.seen.values() if "DISPLAY" in env and "wine" in cmd.lower()}


def run_sh(display=None, prefix=None):
    env = dict(os.environ)
    env.pop("DISPLAY", None)
    env.pop("WINEPREFIX", None)
    if display:
        env["DISPLAY"] = display
    if prefix:
        env["WINEPREFIX"] = prefix
    return [os.path.join(ROOT, "scripts", "run.sh")], env


def test_runner():
    return ["sh", os.path.join(ROOT, "tests", "win32_backend", "run_with_wine.sh"), PROGRAM], dict(os.environ)


def end_to_end_test():
    return ["ctest", "--preset", "win64", "-R", "^e2e_win64_test_window$"], dict(os.environ)


# Where to interrupt: which command, on which display, once which process
# runs, with which signal; the status and the one line expected. ctest
# returns at once and says what it likes; the test it ran cleans up after.
BOOT = ("wineboot.exe",)
PROGRAM_RUNS = ("win64_test.exe",)
CASES = [
    ("run.sh without a display, during the prefix boot", "virtual", BOOT, signal.SIGINT, 130, "run: interrupted"),
    ("run.sh without a display, while the program runs", "virtual", PROGRAM_RUNS, signal.SIGINT, 130,
     "run: interrupted"),
    ("run.sh on a desktop, while it makes the prefix", "desktop", BOOT, signal.SIGINT, 130, "run: interrupted"),
    ("run.sh on a desktop, while the program runs", "desktop", PROGRAM_RUNS, signal.SIGINT, 130,
     "run: interrupted"),
    ("the Wine test runner, during the prefix boot", "runner", BOOT, signal.SIGTERM, 143,
     "winedesk: interrupted"),
    ("the Wine test runner, while the program runs", "runner", PROGRAM_RUNS, signal.SIGINT, 130,
     "winedesk: interrupted"),
    ("an end-to-end test under ctest, while the program runs", "ctest", PROGRAM_RUNS, signal.SIGINT, None, None),
]


class Interrupting(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if not os.path.isfile(PROGRAM):
            raise unittest.SkipTest("build the win64 preset first")
        cls.log = tempfile.TemporaryFile()
        cls.xvfb, cls.display = start_xvfb(cls.log)  # the "desktop" the desktop cases run on

    @classmethod
    def tearDownClass(cls):
        cls.xvfb.terminate()
        cls.xvfb.wait()
        cls.log.close()

    def setUp(self):
        self.tmpdir = tempfile.mkdtemp(prefix="interrupt-test-")
        self.addCleanup(shutil.rmtree, self.tmpdir, ignore_errors=True)

    def test_cases(self):
        for what, where, until, signum, status, message in CASES:
            with self.subTest(what):
                tmpdir = tempfile.mkdtemp(dir=self.tmpdir)
                prefix = os.path.join(tmpdir, "prefix")
                if where == "runner":
                    cmd, env = test_runner()
                elif where == "ctest":
                    cmd, env = end_to_end_test()
                else:
                    cmd, env = run_sh(self.display if where == "desktop" else None,
                                      prefix if where == "desktop" else None)
                sessions_before = run_sessions()
                run = Run(self, cmd, env, tmpdir)
                run.wait_for(until, 180)
                run.interrupt(signum)

                if status is None:
                    self.assertNotEqual(run.proc.returncode, 0)
                    left = run.wait_gone(15)
                else:
                    self.assertEqual(run.proc.returncode, status, run.stderr())
                    lines = run.stderr().strip().splitlines()
                    self.assertEqual(len(lines), 1, "not one line: %r" % lines)
                    self.assertTrue(lines[0].startswith(message), lines[0])
                    left = processes_of(run.value)
                self.assertEqual(sorted(c for c, _ in left.values()), [], "left running")

                # The desktop's prefix stays once made, with the server's folder
                # Wine keeps beside it; nothing else may be left.
                kept = set()
                if where == "desktop" and until == PROGRAM_RUNS:
                    self.assertTrue(os.path.isfile(os.path.join(prefix, "system.reg")), "the prefix is gone")
                    kept.add("prefix")
                    with open(os.path.join(prefix, "wineserver")) as f:
                        kept.add(f.read().strip())
                self.assertEqual(sorted(set(os.listdir(tmpdir)) - kept), [], "left in TMPDIR")
                self.assertEqual(sorted(run_sessions() - sessions_before), [], "left in build/run")
                for display in run.displays() - {self.display}:
                    number = display.lstrip(":")
                    self.assertFalse(os.path.exists("/tmp/.X11-unix/X" + number), "X socket left")
                    self.assertFalse(os.path.exists("/tmp/.X%s-lock" % number), "X lock left")
                shutil.rmtree(tmpdir, ignore_errors=True)


    def test_a_prefix_whose_first_boot_was_killed_is_made_again(self):
        """kill -9 of the run command during the first boot of its prefix
        leaves no clean-up behind it: the prefix has no font links. The next
        run must make it again, not take it as ready."""
        tmpdir = tempfile.mkdtemp(dir=self.tmpdir)
        prefix = os.path.join(tmpdir, "prefix")
        cmd, env = run_sh(self.display, prefix)
        first = Run(self, cmd, env, tmpdir)
        first.wait_for(BOOT, 180)
        os.kill(first.proc.pid, signal.SIGKILL)
        first.proc.wait(30)
        # What it started runs on in sessions of its own; a reboot would end it.
        # Killed until none is left: one it started a moment ago (the Wine
        # server, during the boot) is not in the first list.
        deadline = time.monotonic() + 5
        while processes_of(first.value) and time.monotonic() < deadline:
            for pid in processes_of(first.value):
                try:
                    os.kill(pid, signal.SIGKILL)
                except OSError:
                    pass
            time.sleep(0.1)
        self.assertEqual(sorted(c for c, _ in first.wait_gone(15).values()), [], "left running")
        fonts = os.path.join(prefix, "drive_c", "windows", "Fonts")
        self.assertTrue(os.path.isdir(prefix))
        self.assertFalse(os.path.lexists(os.path.join(fonts, "marlett.ttf")), "the boot was not cut short")

        second = Run(self, cmd, env, tmpdir)
        second.wait_for(PROGRAM_RUNS, 300)
        second.out.seek(0)
        said = second.out.read().decode(errors="replace")
        self.assertIn("was not made whole: making it again", said)
        self.assertTrue(os.path.islink(os.path.join(fonts, "marlett.ttf")), "the program runs without its fonts")
        second.interrupt(signal.SIGINT)
        self.assertEqual(second.proc.returncode, 130, second.stderr())
        self.assertEqual(sorted(c for c, _ in second.wait_gone(15).values()), [], "left running")


class Building(unittest.TestCase):
    def test_a_second_build_waits_for_the_first(self):
        tmpdir = tempfile.mkdtemp(prefix="build-lock-test-")
        self.addCleanup(shutil.rmtree, tmpdir, ignore_errors=True)
        log = os.path.join(tmpdir, "build.log")
        os.makedirs(os.path.join(ROOT, "build"), exist_ok=True)
        with open(os.path.join(ROOT, "build", ".lock"), "w") as lock:
            fcntl.flock(lock, fcntl.LOCK_EX)  # as a first build would
            second = subprocess.Popen([os.path.join(ROOT, "scripts", "build.sh"), "--log", log],
                                      stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
            time.sleep(3)
            self.assertIsNone(second.poll(), "the second build did not wait")
            self.assertFalse(os.path.exists(log), "the second build wrote its log while the first ran")
        out, err = second.communicate(timeout=600)
        self.assertEqual(second.returncode, 0, err)
        self.assertIn("waiting for another build", err)
        self.assertTrue(os.path.getsize(log) > 0)


if __name__ == "__main__":
    # Started in the background (nohup, `&` in a script), this process and so
    # every command it starts would ignore SIGINT: a handler of its own is
    # reset to the default in each command it starts, so Ctrl+C reaches them.
    signal.signal(signal.SIGINT, signal.default_int_handler)
    unittest.main(verbosity=2)
