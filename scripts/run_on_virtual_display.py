#!/usr/bin/env python3
"""Runs the program where there is no display: on a virtual display (Xvfb and
a Wine virtual desktop) it starts the program, presses the button twice with
real mouse input, saves a screenshot, prints the log's lines, closes the
window with its close box and exits with the program's exit status."""

import os
import shutil
import sys

root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(root, "tests", "e2e"))
out_dir = os.path.join(root, "build", "run")
os.environ["E2E_PROGRAM"] = os.path.join(root, "build", "win64", "app", "win64_test.exe")
os.environ["E2E_PROBE"] = os.path.join(root, "build", "win64", "tests", "e2e", "probe.exe")
os.environ["E2E_ARTIFACTS"] = os.path.join(out_dir, "session")

import session  # noqa: E402  (found through the path above)


def main():
    run = session.Session("run")
    run.start()
    try:
        run.launch()
        button = run.child_centre(run.inspect(), "Button")
        for presses in (1, 2):
            run.click(button)
            run.wait_lines(3 + presses)
        shot = run.screenshot("window")
        lines = run.text()["text"].split("\r\n")
        run.click(run.nc_point(session.HTCLOSE))
        status = run.wait_exit()
    finally:
        run.stop()
    for line in lines:
        print(line)
    if shot:
        shutil.copyfile(shot, os.path.join(out_dir, "window.png"))
        print("screenshot: %s" % os.path.relpath(os.path.join(out_dir, "window.png"), root))
    print("exit status: %d" % status)
    return status


if __name__ == "__main__":
    sys.exit(main())
