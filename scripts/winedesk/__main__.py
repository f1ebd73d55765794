"""python3 -m winedesk run [--pixels-per-inch N] [--screen WIDTHxHEIGHT] PROGRAM [ARGS...]

Runs a Win64 test program on a Wine desktop of its own (the one the
end-to-end tests use), its output passed through, and exits with its status.
With --pixels-per-inch, the desktop's screen has that many pixels per inch
(the Windows display scale: 96 is 100 %, 144 is 150 %) from the start; with
--screen, that size in pixels (else 1024x768).
Ctrl+C or SIGTERM at any point ends the program and the whole desktop."""

import os
import re
import signal
import subprocess
import sys

from winedesk import processes
from winedesk.desktop import Desktop, SetupError


USAGE = "usage: python3 -m winedesk run [--pixels-per-inch N] [--screen WIDTHxHEIGHT] PROGRAM [ARGS...]"


def parse_screen(text):
    """(width, height) from "WIDTHxHEIGHT", each from 320 to 8192; else None."""
    m = re.fullmatch(r"([1-9][0-9]{2,3})x([1-9][0-9]{2,3})", text)
    if not m:
        return None
    size = (int(m.group(1)), int(m.group(2)))
    return size if all(320 <= n <= 8192 for n in size) else None


def main(argv):
    if len(argv) < 2 or argv[0] != "run":
        print(USAGE, file=sys.stderr)
        return 2
    argv = argv[1:]
    pixels_per_inch = None
    screen_size = None
    while argv and argv[0] in ("--pixels-per-inch", "--screen"):
        option, value = argv[0], argv[1] if len(argv) > 1 else ""
        if option == "--pixels-per-inch":
            if not value.isdigit() or not 48 <= int(value) <= 480:
                print("winedesk: --pixels-per-inch takes a whole number from 48 to 480, then the program",
                      file=sys.stderr)
                return 2
            pixels_per_inch = int(value)
        else:
            screen_size = parse_screen(value)
            if screen_size is None:
                print("winedesk: --screen takes WIDTHxHEIGHT in pixels, each from 320 to 8192 (as 800x600), "
                      "then the program", file=sys.stderr)
                return 2
        argv = argv[2:]
    if not argv:
        print(USAGE, file=sys.stderr)
        return 2
    program = os.path.abspath(argv[0])
    name = os.path.basename(program)
    if not os.path.isfile(program):
        print("winedesk: no such program: %s" % program, file=sys.stderr)
        return 2
    processes.stop_on_signals()
    try:
        with Desktop(os.path.splitext(name)[0], pixels_per_inch=pixels_per_inch,
                     screen_size=screen_size) as desktop:
            return desktop.popen(["wine", program, *argv[1:]], stdin=subprocess.DEVNULL).wait()
    except SetupError as e:
        print("winedesk: could not set up the Wine desktop: %s" % e, file=sys.stderr)
        return 1
    except KeyboardInterrupt as e:
        print("winedesk: interrupted; %s and its Wine desktop were ended" % name, file=sys.stderr)
        return 128 + getattr(e, "signum", signal.SIGINT)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
