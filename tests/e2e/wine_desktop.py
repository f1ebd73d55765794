"""A virtual X display and a fresh Wine prefix on a Wine virtual desktop, with
its taskbar: what the end-to-end tests, the run command and the benchmarks
start programs on. Callers pass `run(cmd, timeout, what, env=None)`, which
runs one set-up command and raises in their own way when it fails."""

import os
import select
import subprocess
import time

DESKTOP_SIZE = (1024, 768)
WINE_FONTS = "/usr/share/wine/fonts"
SERVER_PERSISTENCE = "-p60"  # seconds the Wine server stays after its last client


def start_xvfb(log, preexec_fn=None):
    """Starts Xvfb on a free display; returns (process, ":N")."""
    read_end, write_end = os.pipe()
    try:
        xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "%dx%dx24" % DESKTOP_SIZE,
             "-nolisten", "tcp", "-noreset"],
            pass_fds=[write_end], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
            stderr=log, preexec_fn=preexec_fn)
        os.close(write_end)
        write_end = None
        number = b""
        deadline = time.monotonic() + 30
        while not number.endswith(b"\n"):
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([read_end], [], [], left)[0]:
                xvfb.kill()
                raise RuntimeError("Xvfb did not report its display within 30 s")
            chunk = os.read(read_end, 16)
            if not chunk:
                raise RuntimeError("Xvfb exited before reporting its display")
            number += chunk
    finally:
        os.close(read_end)
        if write_end is not None:
            os.close(write_end)
    return xvfb, ":" + number.decode().strip()


def make_prefix(folder, display, run):
    """Makes a Wine prefix in `folder`/prefix for `display`; returns the environment to run Wine in."""
    prefix = os.path.join(folder, "prefix")
    os.mkdir(prefix)
    env = dict(os.environ, DISPLAY=display, WINEPREFIX=prefix, WINEDEBUG="-all")
    env.pop("WINEDLLOVERRIDES", None)
    # A server that outlives each program keeps every later wine start quick;
    # it still ends a minute after the last one, should the caller be killed.
    run(["wineserver", SERVER_PERSISTENCE], 30, "wineserver -p", env)
    # No .NET or HTML engine is needed; skipping them halves the boot.
    run(["wineboot", "--init"], 300, "wineboot --init", dict(env, WINEDLLOVERRIDES="mscoree,mshtml="))
    # Everything on one virtual desktop: frames, activation and focus behave
    # as on Windows, and the whole screen is one X window. Its taskbar shows
    # each program's entry.
    reg = os.path.join(folder, "desktop.reg")
    with open(reg, "w") as f:
        f.write("REGEDIT4\n\n"
                "[HKEY_CURRENT_USER\\Software\\Wine\\Explorer]\n\"Desktop\"=\"Default\"\n\n"
                "[HKEY_CURRENT_USER\\Software\\Wine\\Explorer\\Desktops]\n"
                "\"Default\"=\"%dx%d\"\n\n"
                "[HKEY_CURRENT_USER\\Software\\Wine\\Explorer\\Desktops\\Default]\n"
                "\"EnableShell\"=dword:00000001\n" % DESKTOP_SIZE)
    run(["wine", "reg", "import", reg], 60, "wine reg import", env)
    # wineboot leaves the Fonts folder empty here; without Marlett the caption
    # buttons are drawn as letters.
    fonts = os.path.join(prefix, "drive_c", "windows", "Fonts")
    os.makedirs(fonts, exist_ok=True)
    if os.path.isdir(WINE_FONTS):
        for name in os.listdir(WINE_FONTS):
            target = os.path.join(fonts, name)
            if not os.path.exists(target):
                os.symlink(os.path.join(WINE_FONTS, name), target)
    # The desktop process wineboot started still runs without the virtual
    # desktop: restart the server so the next program starts a new one.
    run(["wineserver", "-k"], 60, "wineserver -k", env)
    run(["wineserver", "-w"], 60, "wineserver -w", env)
    run(["wineserver", SERVER_PERSISTENCE], 30, "wineserver -p again", env)
    return env


def stop_xvfb(xvfb):
    """Ends an X server from start_xvfb: politely, then by force."""
    xvfb.terminate()
    try:
        xvfb.wait(10)
    except subprocess.TimeoutExpired:
        xvfb.kill()
        xvfb.wait()


def stop_wine(env):
    """Ends every Wine process of the prefix in `env`."""
    try:
        subprocess.run(["wineserver", "-k"], env=env, timeout=30,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    except subprocess.TimeoutExpired:
        pass
