"""The back-stop of one Wine desktop: runs beside the process that owns it
and, should that process die without cleaning up (SIGKILL, a test runner's
timeout), ends every process of the desktop and removes its folders.

    python3 -m winedesk.guard MARK_VALUE
    stdin: "remove PATH" lines name folders to remove (a Wine prefix in
    PATH/prefix goes with its server's folders); "done" means the owner
    cleaned up itself. End of input without "done": clean up here.
"""

import os
import shutil
import signal
import sys

from winedesk import processes


def main():
    signal.signal(signal.SIGINT, signal.SIG_IGN)  # Ctrl+C is the owner's to handle
    value = sys.argv[1]
    folders = []
    for line in sys.stdin:
        line = line.rstrip("\n")
        if line == "done":
            return 0
        if line.startswith("remove "):
            folders.append(line[len("remove "):])
    processes.end_marked(processes.MARK, value)
    for folder in folders:
        processes.remove_prefix(os.path.join(folder, "prefix"))
        shutil.rmtree(folder, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
