"""One session on the Wine desktop: the program under test, and the probe
that inspects its windows from another process, with real mouse and keyboard
input (xdotool) and screenshots.

The program, the probe and the folder for screenshots and logs are given, or
come from the environment: E2E_PROGRAM, E2E_PROBE, E2E_ARTIFACTS.

The session, its Probe (the client of the probe program, tests/probe) and
screenshot() serve the benchmark too (bench/wine/run_bench.py).
"""

import json
import os
import queue
import re
import shutil
import subprocess
import tempfile
import threading
import time

from winedesk.desktop import Desktop

CAPTION = "Win64 application test"
DOUBLE_CLICK_TIME = 0.6  # seconds; Wine's default is 500 ms

# WM_NCHITTEST answers
HTNOWHERE, HTCLIENT, HTCAPTION, HTSYSMENU, HTMINBUTTON, HTMAXBUTTON = 0, 1, 2, 3, 8, 9
HTSIZEFIRST, HTSIZELAST = 10, 17
HTBORDER, HTCLOSE = 18, 20


class ProbeError(RuntimeError):
    pass


def load_factor():
    """How many times a wait is to last on this machine now: 1 when it is
    idle, more when more work waits for its processors than they run (the
    load average over the last minute for each), up to 4."""
    try:
        busy = os.getloadavg()[0] / (os.cpu_count() or 1)
    except OSError:
        return 1.0
    return min(max(busy, 1.0), 4.0)


class Probe:
    """The probe program serving on a desktop: one command a line in, one
    JSON answer a line out. Each answer is stamped with the time it arrived
    (time.monotonic()), so that a command can be sent, something else done,
    and the answer's time taken as the moment the probe saw what it waited for."""

    def __init__(self, desktop, exe, log=subprocess.DEVNULL):
        self.desktop = desktop
        self.exe = exe
        self.log = log
        self.proc = None
        self.answers = queue.Queue()

    def start(self):
        self.proc = self.desktop.popen(["wine", self.exe, "serve"], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                       stderr=self.log)
        answers = self.answers = queue.Queue()  # nothing left from an earlier probe

        def pump(stream):
            with stream:
                for line in stream:
                    answers.put((time.monotonic(), line))
            answers.put((time.monotonic(), None))

        threading.Thread(target=pump, args=(self.proc.stdout,), daemon=True).start()

    def send(self, *args):
        if not self.proc or self.proc.poll() is not None:
            raise ProbeError("the probe is not running")
        self.proc.stdin.write((" ".join(str(a) for a in args) + "\n").encode())
        self.proc.stdin.flush()

    def receive(self, what, timeout=30):
        """The next answer, and the time it arrived; `what` names the command in errors."""
        try:
            arrived, line = self.answers.get(timeout=timeout)
        except queue.Empty:
            raise ProbeError("the probe did not answer %r within %d s" % (what, timeout)) from None
        if line is None:
            raise ProbeError("the probe ended while answering %r" % (what,))
        answer = json.loads(line)
        if "error" in answer:
            raise ProbeError("probe: %s" % answer["error"])
        return arrived, answer

    def ask(self, *args, timeout=30):
        self.send(*args)
        return self.receive(" ".join(str(a) for a in args), timeout)[1]

    def close(self):
        """Closes this end of the pipes; the desktop ends the probe itself."""
        if self.proc and self.proc.stdin:
            try:
                self.proc.stdin.close()
            except OSError:
                pass
        self.proc = None


def capture_screen(display, target, *options):
    """The screen of an X display (its root window) through ImageMagick's
    import, with `options` (a crop, a depth) to `target`: a file, or "rgb:-"
    for the pixels on stdout. The finished process, output captured."""
    return subprocess.run(["import", "-display", display, "-window", "root", *options, target],
                          capture_output=True, timeout=60)


def screenshot(display, path):
    """The whole screen as a PNG file; the path, or None if it could not be taken."""
    try:
        capture_screen(display, path)
    except (subprocess.TimeoutExpired, OSError, TypeError):
        return None
    return path


class Session:
    """Start with start(), end with stop(); stop() is safe after any failure.
    The desktop's screen has `pixels_per_inch` and `screen_size` (width,
    height) where given (see Desktop)."""

    def __init__(self, name, program=None, probe=None, artifacts=None, pixels_per_inch=None, screen_size=None):
        program = program or os.environ.get("E2E_PROGRAM")
        probe = probe or os.environ.get("E2E_PROBE")
        if not program or not probe:
            raise RuntimeError("set E2E_PROGRAM and E2E_PROBE to the program and the probe to run")
        self.name = name
        self.program = os.path.abspath(program)
        self.probe_exe = os.path.abspath(probe)
        for path in (self.program, self.probe_exe):
            if not os.path.isfile(path):
                raise RuntimeError("no such file: %s" % path)
        artifacts = (artifacts or os.environ.get("E2E_ARTIFACTS")
                     or os.path.join(tempfile.gettempdir(), "e2e-artifacts"))
        self.artifacts = os.path.join(os.path.abspath(artifacts), name)
        shutil.rmtree(self.artifacts, ignore_errors=True)  # no pictures left from an earlier run
        os.makedirs(self.artifacts)
        self.desktop = Desktop(name, log_dir=self.artifacts, pixels_per_inch=pixels_per_inch,
                               screen_size=screen_size)
        self.prober = None
        self.proc = None
        self.launches = 0
        self.desktop_xid = None
        self.desktop_origin = (0, 0)
        self.clicks = []  # recent clicks: (point, time)

    @property
    def env(self):
        return self.desktop.env

    @property
    def display(self):
        return self.desktop.display

    # ---- setting up and tearing down ------------------------------------

    def start(self):
        try:
            self.desktop.start()
            self.prober = Probe(self.desktop, self.probe_exe, self.desktop.log("probe.log"))
            self.prober.start()
        except BaseException:
            self.stop()
            raise

    def stop(self):
        """Ends the program, the probe and the desktop."""
        self.desktop.stop()
        if self.prober:
            self.prober.close()
        self.proc = self.prober = None
        self.desktop_xid = None

    # ---- the program ------------------------------------------------------

    def _start(self, cmd):
        """Starts `cmd` running the program, its output in the session's log."""
        if self.proc and self.proc.poll() is None:
            raise RuntimeError("the program is already running")
        self.launches += 1
        self.proc = self.desktop.popen(cmd, stdin=subprocess.DEVNULL,
                                       stdout=self.desktop.log("program-%d.log" % self.launches),
                                       stderr=subprocess.STDOUT)

    def start_program(self, program=None):
        """Starts the program, or another one given, and returns at once: the
        benchmark times a start from here, taking turns with two programs."""
        self._start(["wine", os.path.abspath(program) if program else self.program])

    def launch(self):
        """Starts the program and waits until its main window is visible and active."""
        self.start_program()
        self.wait_until("the main window %r to appear" % CAPTION,
                        lambda s: s["found"] and s["visible"], 60)
        self._find_desktop()
        return self.wait_until("the main window to become active with a focused control",
                               lambda s: s["focus"]["main_active"] and s["focus"]["focus"], 20)

    def launch_minimized(self):
        """Starts the program minimised, as a shortcut set to "Run: Minimized"
        does (start /min), and waits until its windows exist. `start /wait`
        ends with the program's exit status."""
        self._start(["wine", "start", "/min", "/wait", "/unix", self.program])
        state = self.wait_until("the application window %r to appear" % CAPTION,
                                lambda s: s["found"] and s["owner_visible"], 60)
        self._find_desktop()
        return state

    def launch_shown(self, show):
        """Starts the program as a shortcut or another program does, with a
        show state in its start-up information: the probe starts it with
        CreateProcess, STARTF_USESHOWWINDOW and `show` (a name, "SW_...")
        in wShowWindow, and ends with its exit status. Waits until its main
        window exists, shown or not."""
        self._start(["wine", self.probe_exe, "launch", show, self.windows_path(self.program)])
        state = self.wait_until("the main window %r to exist" % CAPTION, lambda s: s["found"], 60)
        self._find_desktop()
        return state

    def windows_path(self, path):
        """The Windows name of a file: on drive Z:, which a new prefix maps
        to the Unix root (what winepath -w answers, without a Wine process)."""
        drive = os.path.join(self.env["WINEPREFIX"], "dosdevices", "z:")
        if not os.path.islink(drive) or os.readlink(drive) != "/":
            raise RuntimeError("drive Z: of the prefix is not the Unix root (%s)" % drive)
        return "Z:" + os.path.abspath(path).replace("/", "\\")

    def wait_exit(self, timeout=20):
        """The program's exit status once it has ended."""
        try:
            status = self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            self.screenshot("still-running")
            raise AssertionError("the program was still running %d s after it was asked to close" % timeout)
        self.proc = None
        return status

    def end_program(self):
        """Closes a program a test started, or one a failed test left running;
        one that will not close takes the session with it, started again."""
        if not self.proc:
            return
        self.probe("close")
        try:
            self.wait_exit()
        except AssertionError:
            self.stop()
            self.start()

    def restart(self):
        """Closes the running program (WM_CLOSE) and starts it again."""
        if self.proc:
            self.probe("close")
            self.wait_exit()
        return self.launch()

    # ---- the probe ----------------------------------------------------------

    def probe(self, *args, timeout=30):
        if not self.prober:
            raise RuntimeError("the session has not started")
        try:
            return self.prober.ask(*args, timeout=timeout)
        except ProbeError as e:
            raise ProbeError("%s (see %s)" % (e, os.path.join(self.artifacts, "probe.log"))) from None

    def state(self):
        return self.probe("state")

    def inspect(self):
        return self.probe("inspect")

    def text(self):
        t = self.probe("text")
        if t.get("text") is None:
            raise AssertionError("could not read the log's text: %s" % t)
        return t

    def wait_until(self, what, ready, timeout=15, command="state"):
        """Polls the probe until ready(answer) holds; fails with the last
        answer seen. The timeout is what an idle machine needs: it grows with
        the machine's load, looked at again whenever it runs out, so that
        Wine on a machine shared with a build is given the time it takes."""
        start = time.monotonic()
        deadline = start + timeout * load_factor()
        while True:
            answer = self.probe(command)
            try:
                if ready(answer):
                    return answer
            except (KeyError, TypeError):
                pass
            if self.proc and self.proc.poll() is not None:
                status, self.proc = self.proc.returncode, None
                raise AssertionError("the program ended (status %d) while waiting for %s (its output: %s)"
                                     % (status, what, os.path.join(self.artifacts, "program-%d.log" % self.launches)))
            if time.monotonic() > deadline:
                deadline = max(deadline, start + timeout * load_factor())
            if time.monotonic() > deadline:
                self.screenshot("timeout-" + re.sub(r"[^a-z0-9]+", "-", what.lower()).strip("-")[:60])
                raise AssertionError("waited %.1f s for %s; last seen: %s" % (time.monotonic() - start, what, answer))
            time.sleep(0.02)

    def ensure_active(self):
        """Brings the main window back after an earlier failure left it
        minimised or inactive, so that one fault does not fail every later test."""
        s = self.state()
        if not s["found"]:
            raise AssertionError("the program is not running")
        if s.get("owner_iconic"):
            self.probe("restore", "owner")
        if s["iconic"]:
            self.probe("restore", "main")
        if not s["visible"] or s["iconic"] or s.get("owner_iconic"):
            s = self.wait_until("the main window to be restored", lambda s: s["visible"] and not s["iconic"])
        if not (s["focus"]["main_active"] and s["focus"]["main_foreground"]):
            self.click(self.nc_point(HTCAPTION))
        return self.wait_active()

    def move_focus_to(self, cls):
        """Tab until the given control has the focus (button and log are the only tab stops)."""
        if (self.state()["focus"]["focus_class"] or "").lower() != cls.lower():
            self.key("Tab")
        return self.wait_focus(cls)

    def wait_focus(self, cls, timeout=10):
        return self.wait_until("the focus on the %s control" % cls,
                               lambda s: (s["focus"]["focus_class"] or "").lower() == cls.lower(), timeout)

    def wait_active(self, timeout=10):
        return self.wait_until("the main window to be active and in the foreground",
                               lambda s: s["visible"] and s["focus"]["main_active"]
                               and s["focus"]["main_foreground"], timeout)

    def wait_lines(self, count, timeout=15):
        return self.wait_until("the log to hold %d lines" % count, lambda s: s["lines"] >= count, timeout)

    # ---- geometry -----------------------------------------------------------

    def ncmap(self, which="main"):
        return self.probe("ncmap", which)

    @staticmethod
    def span_centre(spans, code):
        """Centre of the first span with the given WM_NCHITTEST answer, or None."""
        for c, (x0, y0, x1, y1) in spans:
            if c == code:
                return (x0 + x1) // 2, (y0 + y1) // 2
        return None

    def nc_point(self, code, row="caption_row", which="main"):
        m = self.ncmap(which)
        p = self.span_centre(m[row], code)
        if p is None:
            raise AssertionError("no point answering WM_NCHITTEST %d on the %s of the %s window: %s"
                                 % (code, row, which, m[row]))
        return p

    def child(self, info, cls):
        for c in info["children"]:
            if c["class"].lower() == cls.lower():
                return c
        raise AssertionError("the main window has no %s child: %s" % (cls, [c["class"] for c in info["children"]]))

    def child_centre(self, info, cls):
        """Screen coordinates of the centre of a child control."""
        x, y, w, h = self.child(info, cls)["rect"]
        ox, oy = info["client_origin"]
        return ox + x + w // 2, oy + y + h // 2

    # ---- input ----------------------------------------------------------------

    def _find_desktop(self):
        if self.desktop_xid:
            return
        deadline = time.monotonic() + 30
        while True:
            r = subprocess.run(["xdotool", "search", "--name", "^Default - Wine desktop$"], env=self.env,
                               capture_output=True, text=True, timeout=10)
            ids = r.stdout.split()
            if ids:
                break
            if time.monotonic() > deadline:
                raise AssertionError("no X window of the Wine virtual desktop after 30 s")
            time.sleep(0.05)
        self.desktop_xid = ids[0]
        geo = self.xdo("getwindowgeometry", "--shell", self.desktop_xid)
        values = dict(line.split("=", 1) for line in geo.splitlines() if "=" in line)
        self.desktop_origin = (int(values["X"]), int(values["Y"]))

    def xdo(self, *args, timeout=60):
        r = subprocess.run(["xdotool", *[str(a) for a in args]], env=self.env, capture_output=True,
                           text=True, timeout=timeout)
        if r.returncode != 0:
            raise RuntimeError("xdotool %s failed: %s" % (" ".join(map(str, args)), r.stderr.strip()))
        return r.stdout

    def to_x(self, x, y):
        """Windows screen coordinates to X screen coordinates."""
        return self.desktop_origin[0] + x, self.desktop_origin[1] + y

    def click(self, point, count=1):
        # Two clicks at one spot within the double-click time make a double
        # click, even with clicks on other windows in between (the program only
        # sees its own): a single click waits until that time has passed.
        now = time.monotonic()
        self.clicks = [(p, t) for p, t in self.clicks if now - t < DOUBLE_CLICK_TIME]
        for (px, py), t in self.clicks:
            if abs(px - point[0]) <= 4 and abs(py - point[1]) <= 4:
                time.sleep(max(0.0, DOUBLE_CLICK_TIME - (time.monotonic() - t)))
        x, y = self.to_x(*point)
        self.xdo("mousemove", x, y, "click", "--repeat", count, "--delay", 80, 1)
        self.clicks.append((point, time.monotonic()))

    def drag(self, start, end):
        (x0, y0), (x1, y1) = self.to_x(*start), self.to_x(*end)
        mx, my = (x0 + x1) // 2, (y0 + y1) // 2
        self.xdo("mousemove", x0, y0, "mousedown", 1, "mousemove", mx, my, "sleep", 0.1,
                 "mousemove", x1, y1, "sleep", 0.1, "mouseup", 1)

    def key(self, *keys, repeat=None, delay=None):
        """Real key presses, to the X window that has the keyboard focus. Wine
        gives that focus to the X window of the window it activates; taking it
        away to the desktop's X window loses keys after a mouse drag, so that is
        done only while no window has it (None, or PointerRoot: 0 and 1). A
        click on the taskbar can leave it on an X window of the desktop's own
        that stands for no window, where keys are lost although the program's
        window is active: the main window's X window takes them then."""
        r = subprocess.run(["xdotool", "getwindowfocus", "-f"], env=self.env, capture_output=True,
                           text=True, timeout=30)
        focus = r.stdout.strip()
        if r.returncode != 0 or focus in ("0", "1"):
            self.xdo("windowfocus", "--sync", self.desktop_xid)
        elif not self.xdo("getwindowname", focus).strip():
            main = subprocess.run(["xdotool", "search", "--name", "^%s$" % CAPTION], env=self.env,
                                  capture_output=True, text=True, timeout=30).stdout.split()
            if main:
                self.xdo("windowfocus", "--sync", main[-1])
        opts = []
        if repeat:
            opts += ["--repeat", repeat]
        if delay is not None:
            opts += ["--delay", delay]
        self.xdo("key", *opts, *keys, timeout=600)

    # ---- pictures ---------------------------------------------------------------

    def screenshot(self, name):
        return screenshot(self.display, os.path.join(self.artifacts, name + ".png"))

    def pixel(self, point):
        """The (r, g, b) colour on screen at a point in Windows screen coordinates."""
        x, y = self.to_x(*point)
        r = capture_screen(self.display, "rgb:-", "-crop", "1x1+%d+%d" % (x, y), "-depth", "8")
        if r.returncode != 0 or len(r.stdout) < 3:
            raise RuntimeError("could not read the pixel at %d,%d: %s" % (x, y, r.stderr.decode().strip()))
        return tuple(r.stdout[:3])
