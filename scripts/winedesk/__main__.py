"""python3 -m winedesk run PROGRAM [ARGS...]

Runs a Win64 test program on a Wine desktop of its own (the one the
end-to-end tests use), its output passed through, and exits with its status.
Ctrl+C or SIGTERM at any point ends the program and the whole desktop."""

import os
import signal
import subprocess
import sys

from winedesk import processes
from winedesk.desktop import Desktop, SetupError


def main(argv):
    if len(argv) < 2 or argv[0] != "run":
        print("usage: python3 -m winedesk run PROGRAM [ARGS...]", file=sys.stderr)
        return 2
    program = os.path.abspath(argv[1])
    name = os.path.basename(program)
    if not os.path.isfile(program):
        print("winedesk: no such program: %s" % program, file=sys.stderr)
        return 2
    processes.stop_on_signals()
    try:
        with Desktop(os.path.splitext(name)[0]) as desktop:
            return desktop.popen(["wine", program, *argv[2:]], stdin=subprocess.DEVNULL).wait()
    except SetupError as e:
        print("winedesk: could not set up the Wine desktop: %s" % e, file=sys.stderr)
        return 1
    except KeyboardInterrupt as e:
        print("winedesk: interrupted; %s and its Wine desktop were ended" % name, file=sys.stderr)
        return 128 + getattr(e, "signum", signal.SIGINT)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
