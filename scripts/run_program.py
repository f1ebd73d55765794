#!/usr/bin/env python3
"""Starts the built program (scripts/run.sh builds it first).

On a desktop (DISPLAY set and answering) it runs under Wine there, in the
prefix build/wineprefix (or WINEPREFIX), and its exit status is returned.
With no display it does the program's main job on a virtual display (the
project's Wine desktop, scripts/winedesk): starts it, presses the button
twice with real mouse input, saves a screenshot, prints the log's lines,
closes the window with its close box and exits with the program's status.

Ctrl+C or SIGTERM at any point closes the program, ends every Wine process
this run started, removes its temporary folders (and a prefix it had not
finished making) and says so in one line.
"""

import contextlib
import fcntl
import os
import secrets
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(root, "scripts"))

from winedesk import desktop, processes, session  # noqa: E402  (found through the path above)

PROGRAM = os.path.join(root, "build", "win64", "app", "win64_test.exe")
PROBE = os.path.join(root, "build", "win64", "tests", "probe", "probe.exe")
OUT_DIR = os.path.join(root, "build", "run")
DEFAULT_PREFIX = os.path.join(root, "build", "wineprefix")
PREFIX_LOG = os.path.join(OUT_DIR, "prefix.log")


def relative(path):
    """A path in the checkout as the README names it; any other in full."""
    inside = os.path.relpath(path, root)
    return path if inside.startswith("..") else inside


@contextlib.contextmanager
def step(name, what):
    """Says what the step does, then every 10 s that it is still going."""
    print("run: %s: %s" % (name, what), flush=True)
    done = threading.Event()
    start = time.monotonic()

    def beat():
        while not done.wait(10):
            print("run: %s: still going after %d s" % (name, time.monotonic() - start), flush=True)

    beating = threading.Thread(target=beat, daemon=True)
    beating.start()
    try:
        yield
    finally:
        done.set()
        beating.join()


def have_display():
    if not os.environ.get("DISPLAY"):
        return False
    return subprocess.run(["xdpyinfo"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode == 0


def on_virtual_display():
    # A folder of this run's own for the session's logs and pictures, so that
    # two runs at once keep apart; kept only when something went wrong.
    os.makedirs(OUT_DIR, exist_ok=True)
    logs = tempfile.mkdtemp(prefix="session-", dir=OUT_DIR)
    run = session.Session("run", PROGRAM, PROBE, logs)
    try:
        with step("Wine prefix", "a fresh one on a virtual display (logs: %s)" % relative(run.artifacts)):
            run.start()
        with step("run", "%s, its button pressed twice (its output: %s)"
                  % (relative(PROGRAM), relative(os.path.join(run.artifacts, "program-1.log")))):
            run.launch()
            button = run.child_centre(run.inspect(), "Button")
            for presses in (1, 2):
                run.click(button)
                run.wait_lines(3 + presses)
            shot = run.screenshot("window")
            lines = run.text()["text"].split("\r\n")
            run.click(run.nc_point(session.HTCLOSE))
            status = run.wait_exit()
    except (RuntimeError, AssertionError) as e:
        run.stop()
        raise RuntimeError("%s (logs and pictures: %s)" % (e, relative(logs))) from None
    except KeyboardInterrupt:
        run.stop()
        shutil.rmtree(logs, ignore_errors=True)
        raise
    finally:
        run.stop()
    for line in lines:
        print(line)
    if shot and os.path.isfile(shot):
        os.replace(shot, os.path.join(OUT_DIR, "window.png"))
        print("screenshot: %s" % relative(os.path.join(OUT_DIR, "window.png")))
    shutil.rmtree(logs, ignore_errors=True)
    print("exit status: %d" % status)
    return status


class OnDesktop:
    """The program under Wine on the person's own display. Its processes
    carry a mark of this run, so that an interrupt ends exactly them, not
    another run's in the same prefix."""

    def __init__(self):
        self.prefix = os.environ.get("WINEPREFIX") or DEFAULT_PREFIX
        self.mark = "%d-%s" % (os.getpid(), secrets.token_hex(6))
        self.env = dict(os.environ, WINEPREFIX=self.prefix, WINEDEBUG=os.environ.get("WINEDEBUG", "-all"))
        self.env[processes.MARK] = self.mark
        self.program = None

    def check_prefix(self):
        """A WINEPREFIX of the person's own is checked as run.sh checks it
        (scripts/folder-check.sh), again here: it may have changed since."""
        if os.environ.get("WINEPREFIX"):
            script = 'source scripts/folder-check.sh && check_wine_prefix run "$1"'
            return subprocess.run(["bash", "-c", script, "bash", self.prefix], cwd=root).returncode
        return 0

    def run(self):
        try:
            self._make_prefix()
            print("run: run: %s on this desktop, until its window is closed" % relative(PROGRAM), flush=True)
            self.program = subprocess.Popen(["wine", PROGRAM], env=self.env, stdin=subprocess.DEVNULL,
                                            start_new_session=True)
            return self.program.wait()
        except KeyboardInterrupt:
            with processes.signals_held():
                self._close_program()
            raise

    def _close_program(self):
        if self.program and self.program.poll() is None:
            try:
                os.killpg(self.program.pid, signal.SIGKILL)  # the loader and the program's process
            except OSError:
                pass
            self.program.wait()
        # What else this run started (a new wineserver, its desktop and
        # services) ends a few seconds after the program; wait for that, then
        # end what is left.
        deadline = time.monotonic() + 6
        while time.monotonic() < deadline:
            if not processes.marked(processes.MARK, self.mark):
                return
            time.sleep(0.05)
        processes.end_marked(processes.MARK, self.mark)

    def _make_prefix(self):
        """Makes the prefix on the first run, once, with other runs waiting;
        an interrupted one is removed rather than left half made, and one
        whose making was cut short before it could be (kill -9) is made
        again. A prefix of the person's own (WINEPREFIX) is used as it is,
        and an empty folder made one."""
        os.makedirs(os.path.join(root, "build"), exist_ok=True)
        with open(os.path.join(root, "build", ".wineprefix.lock"), "w") as lock:
            fcntl.flock(lock, fcntl.LOCK_EX)
            state = desktop.prefix_state(self.prefix)
            if state == "ready":
                print("run: Wine prefix: %s, made before" % relative(self.prefix), flush=True)
                return
            if state == "other" and self.prefix != DEFAULT_PREFIX and os.listdir(self.prefix):
                print("run: Wine prefix: %s, your own, used as it is" % relative(self.prefix), flush=True)
                return
            if state == "half made" or (state == "other" and os.listdir(self.prefix)):
                print("run: Wine prefix: %s was not made whole: making it again" % relative(self.prefix),
                      flush=True)
                # Its Wine processes, should the run that made it have left
                # them, end first, so that none writes into the new one.
                try:
                    subprocess.run(["wineserver", "-k"], env=self.env, stdin=subprocess.DEVNULL,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)
                except subprocess.TimeoutExpired:
                    pass
                processes.remove_prefix(self.prefix)
            os.makedirs(self.prefix, exist_ok=True)
            try:
                making = "making %s, once (log: %s)" % (relative(self.prefix), relative(PREFIX_LOG))
                with step("Wine prefix", making):
                    desktop.boot_prefix(self.env, self._run)
                # The desktop wineboot started ends when the program starts its own.
            except BaseException:
                with processes.signals_held():
                    processes.end_marked(processes.MARK, self.mark)
                    processes.remove_prefix(self.prefix)
                raise

    def _run(self, cmd, timeout, what, env):
        os.makedirs(OUT_DIR, exist_ok=True)
        with open(PREFIX_LOG, "ab") as log:
            p = subprocess.Popen(cmd, env=env, stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT,
                                 start_new_session=True)
            try:
                status = p.wait(timeout)
            except subprocess.TimeoutExpired:
                raise desktop.SetupError("%s did not finish within %d s" % (what, timeout)) from None
        if status != 0:
            raise desktop.SetupError("%s failed with status %d (see %s)" % (what, status, relative(PREFIX_LOG)))


def main():
    processes.stop_on_signals()
    for path in (PROGRAM, PROBE):
        if not os.path.isfile(path):
            print("run: no such file: %s (build it with scripts/build.sh)" % path, file=sys.stderr)
            return 1
    display = have_display()
    try:
        if not display:
            return on_virtual_display()
        on_desktop = OnDesktop()
        return on_desktop.check_prefix() or on_desktop.run()
    except KeyboardInterrupt as e:
        ended = "the program was closed" if display else "the program and its virtual display were ended"
        print("run: interrupted; %s" % ended, file=sys.stderr)
        return 128 + getattr(e, "signum", signal.SIGINT)
    except (RuntimeError, AssertionError) as e:
        print("run: %s" % e, file=sys.stderr)
        return 1


if __name__ == "__main__":
    sys.exit(main())
