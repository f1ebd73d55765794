"""One Wine desktop on a virtual display, shared by every Wine run of the
project: desktop (the X server, the prefix, the virtual desktop), session
(a program on it, driven by real input and inspected by the probe),
processes (ending all of a desktop's processes), guard (the back-stop),
and `python3 -m winedesk run PROGRAM [ARGS...]` for a test program."""
