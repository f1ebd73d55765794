#!/usr/bin/python3
"""The Win64 program against the floor program (the same window written straight
against the Windows API), both under Wine on one Xvfb, one fresh prefix, one
virtual desktop. Rounds alternate the two programs, so that both see the same
machine; the figures are medians over the rounds.

Measures start-up, time per press, private bytes after start and after 1,500
presses, and the program files' stripped sizes; prints a table and writes it,
with the machine and the host library benchmark's closing lines, to a Markdown
file. A missed target is reported, never a failure: the exit status is non-zero
only when something could not be measured.
"""

import argparse
import datetime
import json
import os
import platform
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts"))
# The desktop and the probe's client the end-to-end tests use.
from winedesk.desktop import DESKTOP_SIZE, Desktop  # noqa: E402
from winedesk.session import Probe, ProbeError, screenshot  # noqa: E402

STRIP = "x86_64-w64-mingw32-strip"

TARGETS = {
    "startup": 1.10,
    "press": 1.10,
    "memory": 1.20,
    "size": 1.50,
}
SIZE_LIMIT = 300 * 1024


class Unmeasurable(Exception):
    pass


class Wine:
    """The project's Wine desktop, and the probe serving on it."""

    def __init__(self, probe_exe):
        self.desktop = Desktop("bench")
        self.probe = Probe(self.desktop, probe_exe)

    @property
    def display(self):
        return self.desktop.display

    def __enter__(self):
        try:
            self.desktop.start()
        except RuntimeError as e:
            raise Unmeasurable(str(e)) from None
        try:
            self.probe.start()
        except BaseException:
            self.close()
            raise
        return self

    def __exit__(self, *exc):
        self.close()

    def popen(self, cmd, **kwargs):
        return self.desktop.popen(cmd, **kwargs)

    def send(self, *args):
        try:
            self.probe.send(*args)
        except ProbeError as e:
            raise Unmeasurable(str(e)) from None

    def receive(self, what, timeout):
        """The probe's next answer and the time it arrived."""
        try:
            return self.probe.receive(what, timeout)
        except ProbeError as e:
            raise Unmeasurable(str(e)) from None

    def ask(self, *args, timeout=120):
        self.send(*args)
        return self.receive(" ".join(str(a) for a in args), timeout)[1]

    def close(self):
        """Ends the probe, every program still running and the desktop."""
        self.desktop.stop()
        self.probe.close()


def unix_private_bytes(pid):
    """RssAnon + VmSwap of a Unix process: what Wine reports as its private bytes."""
    total = 0
    try:
        with open("/proc/%d/status" % pid) as f:
            for line in f:
                if line.startswith(("RssAnon:", "VmSwap:")):
                    total += int(line.split()[1]) * 1024
    except OSError:
        return None
    return total


def cpu_ms(pid):
    """User and system time of a Unix process so far, all its threads, in ms."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            fields = f.read().rsplit(")", 1)[1].split()
    except OSError:
        return None
    return (int(fields[11]) + int(fields[12])) * 1000.0 / os.sysconf("SC_CLK_TCK")


def private_bytes(mem):
    """PrivateUsage where Wine fills it in; Wine 8.0 leaves it 0 and fills PagefileUsage,
    which Windows documents as the same commit charge."""
    if mem["private_bytes"]:
        return mem["private_bytes"], "PrivateUsage"
    return mem["pagefile_usage"], "PagefileUsage"


def one_run(wine, exe, presses, memory_presses, shot=None):
    """Starts the program, measures it, closes it. Returns a dict of figures.
    With presses 0, measures the start alone; with memory_presses 0, takes no
    second memory reading."""
    wine.send("wait-ready", 60000)
    started = time.monotonic()
    proc = wine.popen(["wine", exe], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                      stderr=subprocess.DEVNULL)
    try:
        at, ready = wine.receive("wait-ready", 90)
        if not ready["ready"]:
            raise Unmeasurable("%s: no ready window within 60 s: %s" % (os.path.basename(exe), ready))
        figures = {"startup_ms": (at - started) * 1000.0, "ready": ready, "startup_cpu_ms": cpu_ms(proc.pid)}
        if shot:
            screenshot(wine.display, shot)
        mem = wine.ask("memory")
        figures["private_start"], figures["private_source"] = private_bytes(mem)
        figures["working_set_start"] = mem["working_set"]
        figures["unix_private_start"] = unix_private_bytes(proc.pid)

        if presses:
            press(wine, proc, exe, presses, memory_presses, figures)
        if not wine.ask("close").get("posted"):
            raise Unmeasurable("%s: no main window to close" % os.path.basename(exe))
        if wine.ask("wait-gone", 20000)["timeout"]:
            raise Unmeasurable("%s: the window did not close" % os.path.basename(exe))
        figures["exit_status"] = proc.wait(30)
        return figures
    finally:
        if proc.poll() is None:
            try:
                proc.wait(10)
            except subprocess.TimeoutExpired:
                os.killpg(proc.pid, 9)
                proc.wait()


def press(wine, proc, exe, presses, memory_presses, figures):
    """Times the presses, then goes on to the second memory reading."""
    cpu_before = cpu_ms(proc.pid)
    timed = wine.ask("press", presses, timeout=presses * 0.5 + 60)
    cpu_after = cpu_ms(proc.pid)
    figures["press_cpu_ms"] = (cpu_after - cpu_before) / presses if cpu_before is not None else None
    if not timed["ok"]:
        raise Unmeasurable("%s: the log did not gain exactly %d press lines: %s"
                           % (os.path.basename(exe), presses, timed))
    figures["press_ms"] = timed["per_press_ms"]
    figures["press_median_ms"] = timed["median_press_ms"]
    if memory_presses:
        figures["lines"] = timed["lines_after"]
        rest = memory_presses - presses
        if rest > 0:
            more = wine.ask("press", rest, timeout=rest * 0.5 + 60)
            if not more["ok"]:
                raise Unmeasurable("%s: the log did not gain exactly %d press lines: %s"
                                   % (os.path.basename(exe), rest, more))
            figures["lines"] = more["lines_after"]
        mem = wine.ask("memory")
        figures["private_pressed"], _ = private_bytes(mem)
        figures["working_set_pressed"] = mem["working_set"]
        figures["unix_private_pressed"] = unix_private_bytes(proc.pid)


def stripped_size(exe, workdir):
    copy = os.path.join(workdir, "stripped-" + os.path.basename(exe))
    shutil.copyfile(exe, copy)
    subprocess.run([STRIP, "--strip-all", copy], check=True)
    size = os.path.getsize(copy)
    os.remove(copy)
    return size


def section_sizes(exe):
    """Raw sizes of the PE sections, largest first (for explaining a size)."""
    try:
        import pefile
    except ImportError:
        return []
    pe = pefile.PE(exe, fast_load=True)
    out = [(s.Name.rstrip(b"\0").decode(errors="replace"), s.SizeOfRawData) for s in pe.sections]
    pe.close()
    return sorted(out, key=lambda x: -x[1])


def machine():
    cpu = "unknown"
    try:
        with open("/proc/cpuinfo") as f:
            for line in f:
                if line.startswith("model name"):
                    cpu = line.split(":", 1)[1].strip()
                    break
    except OSError:
        pass
    wine_version = subprocess.run(["wine", "--version"], capture_output=True, text=True).stdout.strip()
    commit = subprocess.run(["git", "describe", "--always", "--dirty"], capture_output=True, text=True,
                            cwd=os.path.dirname(os.path.abspath(__file__))).stdout.strip()
    return {
        "commit": commit or "unknown",
        "date": datetime.datetime.now().astimezone().strftime("%Y-%m-%d %H:%M %Z"),
        "uname": " ".join(platform.uname()),
        "cpu": "%s (%d cores)" % (cpu, os.cpu_count() or 0),
        "wine": wine_version,
    }


def median(values):
    return statistics.median(values) if values else float("nan")


def verdict(ratio, target, extra=True):
    if ratio != ratio:
        return "not measured"
    return "PASS" if ratio <= target and extra else "MISS"


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--program", required=True, help="the Win64 program (win64_test.exe)")
    ap.add_argument("--floor", required=True, help="the floor program (bench_floor.exe)")
    ap.add_argument("--probe", required=True, help="the probe (tests/probe: probe.exe)")
    ap.add_argument("--rounds", type=int, default=7)
    ap.add_argument("--starts", type=int, default=3,
                    help="starts of each program a round measured for start-up alone")
    ap.add_argument("--press-runs", type=int, default=2,
                    help="runs of each program a round with timed presses (start-up measured too)")
    ap.add_argument("--presses", type=int, default=300, help="presses timed per run")
    ap.add_argument("--memory-presses", type=int, default=1500,
                    help="presses in all before the second memory reading")
    ap.add_argument("--memory-rounds", type=int, default=3,
                    help="rounds that go on to the second memory reading (it varies little)")
    ap.add_argument("--screenshot", help="PNG of the screen when the first measured window is ready")
    ap.add_argument("--raw", help="JSON file to write every run's figures to")
    ap.add_argument("--host-bench", help="a file with the host library benchmark's output")
    ap.add_argument("--out", help="Markdown file to write the results to")
    ap.add_argument("--notes", help="Markdown file whose text is added to the results")
    args = ap.parse_args()

    for path in (args.program, args.floor, args.probe):
        if not os.path.isfile(path):
            print("no such file: %s" % path, file=sys.stderr)
            return 2
    subjects = [("floor", os.path.abspath(args.floor)), ("program", os.path.abspath(args.program))]
    same = os.path.samefile(args.program, args.floor)

    runs = {name: [] for name, _ in subjects}
    load_before = os.getloadavg()
    began = time.monotonic()
    try:
        with Wine(os.path.abspath(args.probe)) as wine:
            print("prefix ready in %.0f s" % (time.monotonic() - began), flush=True)
            # One unmeasured start of each, so that neither is the first to load Wine's DLLs.
            for name, exe in subjects:
                one_run(wine, exe, 10, 10)
            for r in range(args.rounds):
                # Floor and program take turns start by start, and the order swaps every round: each
                # program/floor pair is measured seconds apart, under the same load.
                order = subjects if r % 2 == 0 else subjects[::-1]
                slots = [(0, 0)] * args.starts + [(args.presses, 0)] * args.press_runs
                if r < args.memory_rounds and args.press_runs:
                    slots[args.starts] = (args.presses, args.memory_presses)
                for slot, (presses, memory_presses) in enumerate(slots):
                    for name, exe in order:
                        shot = args.screenshot if r == 0 and slot == 0 and name == "program" else None
                        f = one_run(wine, exe, presses, memory_presses, shot)
                        f["round"], f["slot"] = r + 1, slot
                        runs[name].append(f)
                for name, _ in order:
                    mine = [f for f in runs[name] if f["round"] == r + 1]
                    pressed = [f["press_ms"] for f in mine if "press_ms" in f]
                    memory = [f for f in mine if "private_pressed" in f]
                    print("round %d %-7s start %6.1f ms  press %6.2f ms  private %5.0f KiB%s  (medians; exit %s)"
                          % (r + 1, name, median([f["startup_ms"] for f in mine]),
                             median(pressed) if pressed else float("nan"),
                             median([f["private_start"] for f in mine]) / 1024,
                             " -> %5.0f KiB" % (memory[0]["private_pressed"] / 1024) if memory else "",
                             sorted({f["exit_status"] for f in mine})), flush=True)
    except Unmeasurable as e:
        print("could not measure: %s" % e, file=sys.stderr)
        return 1
    except KeyboardInterrupt:
        print("interrupted; the programs and the Wine desktop were ended", file=sys.stderr)
        return 130
    elapsed = time.monotonic() - began
    if args.raw:
        with open(args.raw, "w") as f:
            json.dump(runs, f, indent=1)
    load_after = os.getloadavg()

    def med(name, key):
        return median([f[key] for f in runs[name] if f.get(key) is not None])

    sizes = {name: stripped_size(exe, tempfile.gettempdir()) for name, exe in subjects}
    rows = []

    def paired_ratio(key):
        """Median of program/floor over the pairs measured side by side in time."""
        floor = {(f["round"], f["slot"]): f[key] for f in runs["floor"] if f.get(key)}
        return median([f[key] / floor[(f["round"], f["slot"])] for f in runs["program"]
                       if f.get(key) and floor.get((f["round"], f["slot"]))])

    def row(label, key, unit, scale, target, note=""):
        fl, pr = med("floor", key) / scale, med("program", key) / scale
        ratio = paired_ratio(key)
        rows.append((label, fl, pr, unit, ratio, target, verdict(ratio, target), note))

    row("start-up to the painted window with its banner", "startup_ms", "ms", 1, TARGETS["startup"])
    row("press to line (mean of %d BM_CLICKs)" % args.presses, "press_ms", "ms", 1, TARGETS["press"])
    row("private bytes after start", "private_start", "KiB", 1024, TARGETS["memory"])
    row("private bytes after %d presses" % args.memory_presses, "private_pressed", "KiB", 1024,
        TARGETS["memory"])
    fl, pr = sizes["floor"] / 1024, sizes["program"] / 1024
    rows.append(("program file, stripped", fl, pr, "KiB", pr / fl, TARGETS["size"],
                 verdict(pr / fl, TARGETS["size"], sizes["program"] < SIZE_LIMIT),
                 "and under %d KiB" % (SIZE_LIMIT // 1024)))

    source = sorted({f["private_source"] for n in runs for f in runs[n]})
    source = " / ".join(source)
    exits = {name: sorted({f["exit_status"] for f in runs[name]}) for name, _ in subjects}
    m = machine()
    table = ["| measure | floor | program | unit | program/floor, paired | target | result |",
             "| --- | ---: | ---: | --- | ---: | --- | --- |"]
    def digits(unit, value):
        return (0 if value >= 1000 else 1) if unit == "KiB" else 2 if value < 100 else 1

    for label, fl, pr, unit, ratio, target, v, note in rows:
        table.append("| %s | %.*f | %.*f | %s | %.2f | <= %.2f%s | %s |"
                     % (label, digits(unit, fl), fl, digits(unit, pr), pr, unit, ratio, target,
                        " " + note if note else "", v))

    detail = ["| figure (medians) | floor | program |", "| --- | ---: | ---: |"]

    def drow(label, key, fmt):
        detail.append("| %s | %s | %s |" % (label, fmt(med("floor", key)), fmt(med("program", key))))

    kib = lambda v: "%.0f KiB" % (v / 1024)
    ms = lambda v: "%.1f ms" % v
    drow("press to line, median single press", "press_median_ms", lambda v: "%.2f ms" % v)
    if all(f.get("press_cpu_ms") is not None for n in runs for f in runs[n] if "press_ms" in f):
        drow("CPU time of the program's process per press (/proc, 10 ms ticks)", "press_cpu_ms",
             lambda v: "%.2f ms" % v)
        drow("CPU time of the program's process from start to ready (/proc)", "startup_cpu_ms", ms)
    detail.append("| start-up, window first seen visible (probe's clock, from its wait) | %s | %s |" % (
        ms(median([f["ready"]["visible_ms"] for f in runs["floor"]])),
        ms(median([f["ready"]["visible_ms"] for f in runs["program"]]))))
    detail.append("| start-up, banner read back from the log (probe's clock) | %s | %s |" % (
        ms(median([f["ready"]["banner_ms"] for f in runs["floor"]])),
        ms(median([f["ready"]["banner_ms"] for f in runs["program"]]))))
    detail.append("| start-up, window seen painted, the answer sent (probe's clock) | %s | %s |" % (
        ms(median([f["ready"]["painted_ms"] for f in runs["floor"]])),
        ms(median([f["ready"]["painted_ms"] for f in runs["program"]]))))
    drow("working set after start", "working_set_start", kib)
    drow("working set after %d presses" % args.memory_presses, "working_set_pressed", kib)
    if all(f.get("unix_private_start") is not None for n in runs for f in runs[n]):
        drow("RssAnon+VmSwap of the Unix process after start (/proc)", "unix_private_start", kib)
        drow("RssAnon+VmSwap after %d presses (/proc)" % args.memory_presses, "unix_private_pressed", kib)
    detail.append("| log lines after %d presses (banner included) | %.0f | %.0f |"
                  % (args.memory_presses, med("floor", "lines"), med("program", "lines")))
    detail.append("| exit status | %s | %s |" % (exits["floor"], exits["program"]))
    secs = {name: section_sizes(exe) for name, exe in subjects}
    detail.append("| file sections (raw bytes) | %s | %s |" % tuple(
        ", ".join("%s %d" % s for s in secs[name]) for name, _ in subjects))

    unpaired = "Program/floor as the ratio of the plain medians, not paired: " + ", ".join(
        "%s %.2f" % (label, med("program", key) / med("floor", key))
        for label, key in (("start-up", "startup_ms"), ("press to line", "press_ms"),
                           ("private bytes after start", "private_start"),
                           ("after %d presses" % args.memory_presses, "private_pressed"))) + "."
    spread = ["| round | floor start-up | program start-up | ratio | floor press | program press | ratio |",
              "| ---: | ---: | ---: | ---: | ---: | ---: | ---: |"]
    for i in range(1, args.rounds + 1):
        cells = []
        for key, digits in (("startup_ms", 1), ("press_ms", 2)):
            pairs = {}
            for name in ("floor", "program"):
                for f in runs[name]:
                    if f["round"] == i and key in f:
                        pairs.setdefault(f["slot"], {})[name] = f[key]
            both = [v for v in pairs.values() if len(v) == 2]
            if not both:
                cells += ["-"] * 3
                continue
            cells += ["%.*f ms" % (digits, median([v["floor"] for v in both])),
                      "%.*f ms" % (digits, median([v["program"] for v in both])),
                      "%.2f" % median([v["program"] / v["floor"] for v in both])]
        spread.append("| %d | %s |" % (i, " | ".join(cells)))

    print()
    print("\n".join(table))
    print()
    print("\n".join(detail))
    print()
    print(unpaired)
    print("\nWine benchmark took %.0f s" % elapsed)

    if args.out:
        out = ["# Benchmark results", "",
               "Written by `bench/run.sh` on %s." % m["date"], "",
               "- Commit: `%s`" % m["commit"],
               "- Machine: `%s`" % m["uname"],
               "- CPU: %s" % m["cpu"],
               "- Load average (1, 5, 15 min) before the Wine benchmark: %.2f %.2f %.2f; after: %.2f %.2f %.2f"
               % (load_before + load_after),
               "- Wine: %s, one Xvfb, one fresh prefix on a %dx%d virtual desktop" % ((m["wine"],) + DESKTOP_SIZE),
               "- Program: `%s`; floor: `%s`%s" % (os.path.relpath(args.program), os.path.relpath(args.floor),
                                                   " (the same file: a dry run)" if same else ""),
               "",
               "## The Win64 program against the floor, under Wine", "",
               "%d rounds after one unmeasured start of each program. A round starts the floor and the program in "
               "turn: %d times each for start-up alone, then %d times each with %d timed presses; in the first %d "
               "rounds the first of those goes on to %d presses for the second memory reading. The order swaps "
               "every round. Each floor run and the program run next to it form a pair measured seconds apart, "
               "under the same load: the ratio column is the median of the pairs' ratios, which load moves much "
               "less than either figure (this machine is shared, and a start takes anything from 80 to 350 ms). "
               "The floor and program columns are plain medians: start-up and memory after start over %d starts "
               "of each, press to line over %d runs of %d presses, memory after %d presses over %d runs."
               % (args.rounds, args.starts, args.press_runs, args.presses, min(args.memory_rounds, args.rounds),
                  args.memory_presses, args.rounds * (args.starts + args.press_runs), args.rounds * args.press_runs,
                  args.presses, args.memory_presses, min(args.memory_rounds, args.rounds)), "",
               "\n".join(table), "",
               "### How each figure is taken", "",
               "- **Start-up**: from just before `Popen([\"wine\", exe])` to the moment the probe (a console "
               "program already running in the same prefix, polling every 2 ms) sees the main window visible, "
               "the banner's lines at the start of its log (`WM_GETTEXT` of the EDIT control) and the window "
               "painted on the screen: the client area's face in the button-face colour, and every control, "
               "and the log's first line, showing a light face with dark text on it (read back with `BitBlt` "
               "from the screen; Wine answers `GetUpdateRect` for another process's window with \"nothing to "
               "paint\" even right after `InvalidateRect`, so it cannot tell). No settle time is added. The "
               "figure includes starting a Wine process, the same for both programs.",
               "- **Press to line**: the probe sends %d `BM_CLICK`s to the button with `SendMessage`, which "
               "returns once the click has been handled, the line appended and the edit control repainted; the "
               "figure is the elapsed time divided by the count (`QueryPerformanceCounter`). Before and after, "
               "the probe reads the log and checks that it gained exactly that many lines, each "
               "`TEST completed at <number>`, with the old text unchanged." % args.presses,
               "- **Memory**: private bytes from the probe with `GetProcessMemoryInfo(PROCESS_MEMORY_COUNTERS_EX)`, "
               "once the window is ready (every start) and again after %d presses in all (one run in each of the "
               "first %d rounds; it varies by a few KiB). Wine 8.0 leaves `PrivateUsage` at 0 for every process, so the figure "
               "is `%s`, which Windows documents as the same commit charge and which Wine fills with the "
               "process's `RssAnon` + `VmSwap` from `/proc/<pid>/status`: the private memory of the whole "
               "process, Wine's own included (the same for both programs). The figure read directly from "
               "`/proc` is in the details as a check, with the working set (`WorkingSetSize`, Wine's `VmRSS`)."
               % (args.memory_presses, min(args.memory_rounds, args.rounds), source),
               "- **Size**: each program file's size after `%s --strip-all` of a copy." % STRIP,
               "",
               "### Details", "",
               "\n".join(detail), "",
               unpaired, "",
               "Per round:", "",
               "\n".join(spread), "",
               "The Wine benchmark took %.0f s (prefix set-up included)." % elapsed]
        if args.notes and os.path.isfile(args.notes):
            with open(args.notes) as f:
                out += ["", f.read().strip()]
        out += ["", "## The library alone, on the host", ""]
        if args.host_bench and os.path.isfile(args.host_bench):
            with open(args.host_bench) as f:
                text = f.read().rstrip("\n").splitlines()
            out += ["`build/host/bench/host/library_bench`, on the in-memory back end:", "", "```"]
            out += text
            out += ["```"]
        else:
            out += ["(not run)"]
        with open(args.out, "w") as f:
            f.write("\n".join(out) + "\n")
        print("wrote %s" % args.out)
    return 0


if __name__ == "__main__":
    sys.exit(main())
