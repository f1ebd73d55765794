"""Finding and ending every process a Wine desktop started.

Wine starts its service processes (wineserver, services.exe, winedevice.exe,
explorer.exe, ...) each in a session of its own, so neither a process group
nor a parent link reaches them all. Each of them inherits the environment,
though: a variable set on the first process marks the whole family.
"""

import os
import shutil
import signal
import time

MARK = "WINEDESK_RUN"


class Interrupted(KeyboardInterrupt):
    """SIGTERM or SIGHUP, raised where the program is, as Ctrl+C raises
    KeyboardInterrupt, so that the same clean-up runs."""

    def __init__(self, signum):
        super().__init__(signal.Signals(signum).name)
        self.signum = signum


def _raise_interrupted(signum, frame):
    raise Interrupted(signum)


def stop_on_signals():
    """SIGTERM and SIGHUP end this program through its clean-up, as Ctrl+C does."""
    for signum in (signal.SIGTERM, signal.SIGHUP):
        if signal.getsignal(signum) in (signal.SIG_DFL, None):
            signal.signal(signum, _raise_interrupted)


class signals_held:
    """Ctrl+C, SIGTERM and SIGHUP wait while a clean-up runs, so that a second
    Ctrl+C cannot leave it half done; one that came is raised afterwards."""

    SIGNALS = (signal.SIGINT, signal.SIGTERM, signal.SIGHUP)

    def __enter__(self):
        self.came = []
        self.saved = {}
        for signum in self.SIGNALS:
            try:
                self.saved[signum] = signal.signal(signum, lambda s, f: self.came.append(s))
            except ValueError:  # not the main thread: nothing to hold
                pass
        return self

    def __exit__(self, *exc):
        for signum, handler in self.saved.items():
            signal.signal(signum, handler)
        if self.came and exc[0] is None:
            signum = self.came[0]
            raise KeyboardInterrupt() if signum == signal.SIGINT else Interrupted(signum)
        return False


def marked(name, value):
    """Pids of this user's processes whose environment holds name=value."""
    needle = b"\0" + ("%s=%s" % (name, value)).encode() + b"\0"
    me = os.getpid()
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit() or int(entry) == me:
            continue
        try:
            with open("/proc/%s/environ" % entry, "rb") as f:
                environ = b"\0" + f.read()
        except OSError:  # gone, or not ours
            continue
        if needle in environ:
            found.append(int(entry))
    return found


def _name(pid):
    try:
        with open("/proc/%d/comm" % pid) as f:
            return f.read().strip()
    except OSError:
        return ""


def end_marked(name, value, timeout=10.0):
    """Ends every process marked name=value and waits until none is left.
    Wine's processes are killed outright: their prefix is thrown away, and
    `wineserver -k` takes seconds while it is still booting. An X server is
    asked first, so that it removes its socket and lock file, and killed only
    if it has not ended 5 s later. Returns the pids still there after
    `timeout` (none, normally)."""
    deadline = time.monotonic() + timeout
    asked = {}  # X server pid -> when it was first asked to end
    while True:
        pids = marked(name, value)
        now = time.monotonic()
        if not pids or now > deadline:
            return pids
        for pid in pids:
            sig = signal.SIGKILL
            if _name(pid).startswith("Xvfb") and now - asked.setdefault(pid, now) < 5:
                sig = signal.SIGTERM
            try:
                os.kill(pid, sig)
            except OSError:
                pass
        time.sleep(0.05)


def server_folders(prefix):
    """The folders wineserver made for `prefix` outside it, for its socket:
    upstream Wine's under /tmp/.wine-UID, or Debian's, named in the
    prefix's `wineserver` file, under /run/user/UID or else TMPDIR. Found
    from the prefix, so read them while it exists."""
    st = os.stat(prefix)
    name = "server-%x-%x" % (st.st_dev, st.st_ino)
    uid = os.getuid()
    found = ["/run/user/%d/wine/%s" % (uid, name), "/tmp/.wine-%d/%s" % (uid, name)]
    try:
        with open(os.path.join(prefix, "wineserver")) as f:
            base = f.read().strip()
    except OSError:
        base = ""
    if base.startswith("wine-") and "/" not in base:
        found.append(os.path.join(os.environ.get("TMPDIR") or "/tmp", base))
    return found


def remove_prefix(prefix):
    """Removes a prefix whose processes have ended, and the server's folders
    outside it (a killed wineserver leaves them, and a clean exit too)."""
    if not os.path.isdir(prefix):
        return
    for folder in server_folders(prefix):
        shutil.rmtree(folder, ignore_errors=True)
    shutil.rmtree(prefix, ignore_errors=True)
