"""The one Wine desktop every Wine run of this project uses: an X server
(Xvfb) of its own, a fresh Wine prefix in a temporary folder, and a Wine
virtual desktop with its taskbar, the fonts linked and a wineserver that
stays between programs. The end-to-end tests, the Win32 back end's tests,
the benchmark and the run command all start their programs on it.

Every process it starts carries a mark in its environment (see processes),
so that stop() ends all of them, however far the set-up got; a guard process
does the same should the owner die without stopping it.
"""

import atexit
import os
import re
import secrets
import select
import shutil
import subprocess
import sys
import tempfile
import time

from winedesk import processes

DESKTOP_SIZE = (1024, 768)  # the screen, unless a desktop is given another
WINE_FONTS = "/usr/share/wine/fonts"
SERVER_PERSISTENCE = "-p60"  # seconds the Wine server stays after its last client
SCRIPTS = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


class SetupError(RuntimeError):
    pass


def start_xvfb(log, env=None, size=DESKTOP_SIZE):
    """Starts Xvfb on a free display with a screen of `size` (width, height),
    in a session of its own (Ctrl+C is for its owner, who ends it last);
    returns (process, ":N")."""
    read_end, write_end = os.pipe()
    try:
        xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "%dx%dx24" % tuple(size),
             "-nolisten", "tcp", "-noreset"],
            pass_fds=[write_end], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
            stderr=log, env=env, start_new_session=True)
        os.close(write_end)
        write_end = None
        number = b""
        deadline = time.monotonic() + 30
        while not number.endswith(b"\n"):
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([read_end], [], [], left)[0]:
                xvfb.kill()
                xvfb.wait()
                raise SetupError("Xvfb did not report its display within 30 s")
            chunk = os.read(read_end, 16)
            if not chunk:
                xvfb.wait()
                raise SetupError("Xvfb exited before reporting its display")
            number += chunk
    finally:
        os.close(read_end)
        if write_end is not None:
            os.close(write_end)
    return xvfb, ":" + number.decode().strip()


def wine_env(prefix, display, mark):
    env = dict(os.environ, DISPLAY=display, WINEPREFIX=prefix, WINEDEBUG="-all")
    env[processes.MARK] = mark
    env.pop("WINEDLLOVERRIDES", None)
    return env


# Marks in a prefix this project makes: the first is written before its first
# step, the second after its last, so that a prefix whose making was cut
# short (a kill -9 during the boot) is known and made again, not used for
# ever without its fonts.
MAKING_MARK = ".winedesk-making"
READY_MARK = ".winedesk-ready"


def prefix_state(prefix):
    """"ready" (made whole here), "half made" (made here, cut short),
    "absent", or "other" (a prefix not made here: a person's own)."""
    if not os.path.isdir(prefix):
        return "absent"
    if os.path.isfile(os.path.join(prefix, READY_MARK)):
        return "ready"
    return "half made" if os.path.isfile(os.path.join(prefix, MAKING_MARK)) else "other"


def boot_prefix(env, run):
    """Fills a new prefix (env's WINEPREFIX): wineboot, then the fonts; marks
    it ready last. `run(cmd, timeout, what, env)` runs one command and raises
    if it fails."""
    open(os.path.join(env["WINEPREFIX"], MAKING_MARK), "w").close()
    # No .NET or HTML engine is needed; skipping them halves the boot.
    run(["wineboot", "--init"], 300, "wineboot --init", dict(env, WINEDLLOVERRIDES="mscoree,mshtml="))
    # wineboot leaves the Fonts folder empty here; without Marlett the caption
    # buttons are drawn as letters.
    fonts = os.path.join(env["WINEPREFIX"], "drive_c", "windows", "Fonts")
    os.makedirs(fonts, exist_ok=True)
    if os.path.isdir(WINE_FONTS):
        for name in os.listdir(WINE_FONTS):
            target = os.path.join(fonts, name)
            if not os.path.lexists(target):
                os.symlink(os.path.join(WINE_FONTS, name), target)
    open(os.path.join(env["WINEPREFIX"], READY_MARK), "w").close()


class Desktop:
    """Start with start(), end with stop(); stop() is safe at any point,
    and runs at exit too. `log_dir` keeps the set-up's logs (else they go
    with the temporary folder). `pixels_per_inch` gives the screen that
    resolution (else Wine's default, 96); `screen_size`, (width, height),
    that size in pixels (else DESKTOP_SIZE): the X screen and the Wine
    desktop alike."""

    def __init__(self, name, log_dir=None, pixels_per_inch=None, screen_size=None):
        self.name = name
        self.log_dir = log_dir
        self.pixels_per_inch = pixels_per_inch
        self.screen_size = tuple(screen_size or DESKTOP_SIZE)
        self.tmp = None
        self.mark = None
        self.guard = None
        self.xvfb = None
        self.display = None
        self.env = None
        self.children = []
        self.logs = []

    # ---- starting ---------------------------------------------------------

    def start(self):
        processes.stop_on_signals()
        atexit.register(self.stop)
        try:
            self.tmp = tempfile.mkdtemp(prefix="winedesk-%s-" % re.sub(r"[^A-Za-z0-9]+", "-", self.name))
            self.mark = "%d-%s" % (os.getpid(), secrets.token_hex(6))
            self._start_guard()
            self._tell_guard("remove " + self.tmp)
            marked = dict(os.environ, **{processes.MARK: self.mark})
            self.xvfb, self.display = start_xvfb(self.log("xvfb.log"), env=marked, size=self.screen_size)
            self._make_prefix()
        except BaseException:
            self.stop()
            raise
        return self

    def _start_guard(self):
        env = dict(os.environ, PYTHONPATH=SCRIPTS, PYTHONDONTWRITEBYTECODE="1")
        env.pop(processes.MARK, None)  # not one of the processes it ends
        self.guard = subprocess.Popen([sys.executable, "-m", "winedesk.guard", self.mark], env=env,
                                      stdin=subprocess.PIPE, text=True, start_new_session=True)

    def _tell_guard(self, line):
        self.guard.stdin.write(line + "\n")
        self.guard.stdin.flush()

    def _make_prefix(self):
        prefix = os.path.join(self.tmp, "prefix")
        os.mkdir(prefix)
        env = self.env = wine_env(prefix, self.display, self.mark)
        # A server that outlives each program keeps every later wine start quick;
        # it still ends a minute after the last one, should everything else fail.
        self.run(["wineserver", SERVER_PERSISTENCE], 30, "wineserver -p")
        boot_prefix(env, self.run)
        # Everything on one virtual desktop: frames, activation and focus behave
        # as on Windows, and the whole screen is one X window. Its taskbar shows
        # each program's entry.
        reg = os.path.join(self.tmp, "desktop.reg")
        with open(reg, "w") as f:
            f.write("REGEDIT4\n\n"
                    "[HKEY_CURRENT_USER\\Software\\Wine\\Explorer]\n\"Desktop\"=\"Default\"\n\n"
                    "[HKEY_CURRENT_USER\\Software\\Wine\\Explorer\\Desktops]\n"
                    "\"Default\"=\"%dx%d\"\n\n"
                    "[HKEY_CURRENT_USER\\Software\\Wine\\Explorer\\Desktops\\Default]\n"
                    "\"EnableShell\"=dword:00000001\n" % self.screen_size)
            if self.pixels_per_inch is not None:
                # The screen's pixels per inch, taken up after the restart below.
                f.write("\n[HKEY_CURRENT_USER\\Control Panel\\Desktop]\n"
                        "\"LogPixels\"=dword:%08x\n" % self.pixels_per_inch)
        self.run(["wine", "reg", "import", reg], 60, "wine reg import")
        # The desktop process wineboot started still runs without the virtual
        # desktop, and imported keys count only after a restart: restart the
        # server so that the next program starts a new desktop.
        self.run(["wineserver", "-k"], 60, "wineserver -k")
        self.run(["wineserver", "-w"], 60, "wineserver -w")
        self.run(["wineserver", SERVER_PERSISTENCE], 30, "wineserver -p again")

    def log(self, name):
        """A new log file in the log folder (or the temporary one)."""
        folder = self.log_dir or self.tmp
        os.makedirs(folder, exist_ok=True)
        f = open(os.path.join(folder, name), "wb")
        self.logs.append(f)
        return f

    def run(self, cmd, timeout, what, env=None):
        """Runs one set-up command in the desktop's environment; raises SetupError if it fails."""
        log = self.log(re.sub(r"[^a-z0-9]+", "-", what.lower()).strip("-") + ".log")
        # To a file, not a pipe: wineserver -p stays behind holding its output open.
        p = self.popen(cmd, env=env, stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT)
        try:
            status = p.wait(timeout)
        except subprocess.TimeoutExpired:
            raise SetupError("%s did not finish within %d s" % (what, timeout)) from None
        if status != 0:
            log.flush()
            with open(log.name, "rb") as f:
                tail = f.read()[-1500:].decode(errors="replace").strip()
            raise SetupError("%s failed with status %d%s" % (what, status, ": " + tail if tail else ""))

    def popen(self, cmd, env=None, **kwargs):
        """Starts a process on the desktop, in a session of its own: Ctrl+C
        reaches only the owner, who ends it in stop()."""
        p = subprocess.Popen(cmd, env=env or self.env, start_new_session=True, **kwargs)
        self.children.append(p)
        return p

    # ---- stopping -----------------------------------------------------------

    def stop(self):
        with processes.signals_held():
            if self.mark:
                left = processes.end_marked(processes.MARK, self.mark)
                if left:
                    print("winedesk: processes %s of the desktop did not end" % left, file=sys.stderr)
            for p in self.children + ([self.xvfb] if self.xvfb else []):
                try:
                    p.wait(5)
                except subprocess.TimeoutExpired:
                    pass
            self.children = []
            self.xvfb = None
            self.env = None
            for f in self.logs:
                f.close()
            self.logs = []
            if self.tmp:
                processes.remove_prefix(os.path.join(self.tmp, "prefix"))
                shutil.rmtree(self.tmp, ignore_errors=True)
                self.tmp = None
            if self.guard:
                try:
                    self._tell_guard("done")
                    self.guard.stdin.close()
                except OSError:
                    pass
                self.guard.wait()
                self.guard = None
            self.mark = None
            atexit.unregister(self.stop)

    def __enter__(self):
        return self.start()

    def __exit__(self, *exc):
        self.stop()
