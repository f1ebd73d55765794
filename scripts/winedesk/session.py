"""One session on the Wine desktop: the program under test, and the probe
that inspects its windows from another process, with real mouse and keyboard
input (xdotool) and screenshots.

The program, the probe and the folder for screenshots and logs are given, or
come from the environment: E2E_PROGRAM, E2E_PROBE, E2E_ARTIFACTS.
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


class Session:
    """Start with start(), end with stop(); stop() is safe after any failure."""

    def __init__(self, name, program=None, probe=None, artifacts=None):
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
        self.desktop = Desktop(name, log_dir=self.artifacts)
        self.probe_proc = None
        self.probe_lines = queue.Queue()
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
            self._start_probe()
        except BaseException:
            self.stop()
            raise

    def _start_probe(self):
        self.probe_proc = self.desktop.popen(
            ["wine", self.probe_exe, "serve"], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
            stderr=self.desktop.log("probe.log"))
        lines = self.probe_lines = queue.Queue()  # nothing left from an earlier probe

        def pump(stream):
            for line in stream:
                lines.put(line)
            lines.put(None)

        threading.Thread(target=pump, args=(self.probe_proc.stdout,), daemon=True).start()

    def stop(self):
        """Ends the program, the probe and the desktop."""
        self.desktop.stop()
        self.proc = self.probe_proc = None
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

    def launch(self):
        """Starts the program and waits until its main window is visible and active."""
        self._start(["wine", self.program])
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

    def wait_exit(self, timeout=20):
        """The program's exit status once it has ended."""
        try:
            status = self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            self.screenshot("still-running")
            raise AssertionError("the program was still running %d s after it was asked to close" % timeout)
        self.proc = None
        return status

    def restart(self):
        """Closes the running program (WM_CLOSE) and starts it again."""
        if self.proc:
            self.probe("close")
            self.wait_exit()
        return self.launch()

    # ---- the probe ----------------------------------------------------------

    def probe(self, *args, timeout=30):
        if not self.probe_proc or self.probe_proc.poll() is not None:
            raise RuntimeError("the probe is not running (see probe.log)")
        self.probe_proc.stdin.write((" ".join(str(a) for a in args) + "\n").encode())
        self.probe_proc.stdin.flush()
        try:
            line = self.probe_lines.get(timeout=timeout)
        except queue.Empty:
            raise RuntimeError("the probe did not answer %r within %d s" % (args, timeout)) from None
        if line is None:
            raise RuntimeError("the probe ended while answering %r (see probe.log)" % (args,))
        answer = json.loads(line)
        if "error" in answer:
            raise RuntimeError("probe: %s" % answer["error"])
        return answer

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
        """Polls the probe until ready(answer) holds; fails with the last answer seen."""
        deadline = time.monotonic() + timeout
        while True:
            answer = self.probe(command)
            try:
                if ready(answer):
                    return answer
            except (KeyError, TypeError):
                pass
            if self.proc and self.proc.poll() is not None:
                status, self.proc = self.proc.returncode, None
                raise AssertionError("the program ended (status %d) while waiting for %s" % (status, what))
            if time.monotonic() > deadline:
                self.screenshot("timeout-" + re.sub(r"[^a-z0-9]+", "-", what.lower()).strip("-")[:60])
                raise AssertionError("waited %g s for %s; last seen: %s" % (timeout, what, answer))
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
        done only while no window has it (None, or PointerRoot: 0 and 1)."""
        r = subprocess.run(["xdotool", "getwindowfocus", "-f"], env=self.env, capture_output=True,
                           text=True, timeout=30)
        if r.returncode != 0 or r.stdout.strip() in ("0", "1"):
            self.xdo("windowfocus", "--sync", self.desktop_xid)
        opts = []
        if repeat:
            opts += ["--repeat", repeat]
        if delay is not None:
            opts += ["--delay", delay]
        self.xdo("key", *opts, *keys, timeout=600)

    # ---- pictures ---------------------------------------------------------------

    def screenshot(self, name):
        path = os.path.join(self.artifacts, name + ".png")
        try:
            subprocess.run(["import", "-display", self.display, "-window", "root", path], timeout=60,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        except (subprocess.TimeoutExpired, OSError, TypeError):
            return None
        return path

    def pixel(self, point):
        """The (r, g, b) colour on screen at a point in Windows screen coordinates."""
        x, y = self.to_x(*point)
        r = subprocess.run(["import", "-display", self.display, "-window", "root", "-crop",
                            "1x1+%d+%d" % (x, y), "-depth", "8", "rgb:-"], capture_output=True, timeout=60)
        if r.returncode != 0 or len(r.stdout) < 3:
            raise RuntimeError("could not read the pixel at %d,%d: %s" % (x, y, r.stderr.decode().strip()))
        return tuple(r.stdout[:3])
