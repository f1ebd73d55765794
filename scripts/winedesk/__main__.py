"""python3 -m winedesk run [--pixels-per-inch N] PROGRAM [ARGS...]

Runs a Win64 test program on a Wine desktop of its own (the one the
end-to-end tests use), its output passed through, and exits with its status.
With --pixels-per-inch, the desktop's screen has that many pixels per inch
(the Windows display scale: 96 is 100 %, 144 is 150 %) from the start.
Ctrl+C or SIGTERM at any point ends the program and the whole desktop."""

import os
import signal
import subprocess
import sys

from winedesk import processes
from winedesk.desktop import Desktop, SetupError


USAGE = "usage: python3 -m winedesk run [--pixels-per-inch N] PROGRAM [ARGS...]"


def main(argv):
    if len(argv) < 2 or argv[0] != "run":
        print(USAGE, file=sys.stderr)
        return 2
    argv = argv[1:]
    pixels_per_inch = None
    if argv[0] == "--pixels-per-inch":
        if len(argv) < 3 or not argv[1].isdigit() or not 48 <= int(argv[1]) <= 480:
            print("winedesk: --pixels-per-inch takes a whole number from 48 to 480, then the program",
                  file=sys.stderr)
            return 2
        pixels_per_inch = int(argv[1])
        argv = argv[2:]
    program = os.path.abspath(argv[0])
    name = os.path.basename(program)
    if not os.path.isfile(program):
        print("winedesk: no such program: %s" % program, file=sys.stderr)
        return 2
    processes.stop_on_signals()
    try:
        with Desktop(os.path.splitext(name)[0], pixels_per_inch=pixels_per_inch) as desktop:
            return desktop.popen(["wine", program, *argv[1:]], stdin=subprocess.DEVNULL).wait()
    except SetupError as e:
        print("winedesk: could not set up the Wine desktop: %s" % e, file=sys.stderr)
        return 1
    except KeyboardInterrupt as e:
        print("winedesk: interrupted; %s and its Wine desktop were ended" % name, file=sys.stderr)
        return 128 + getattr(e, "signum", signal.SIGINT)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
