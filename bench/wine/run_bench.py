#!/usr/bin/python3
"""The Win64 program against the floor program (the same window written straight
against the Windows API), both under Wine on one Xvfb, one fresh prefix, one
virtual desktop. Rounds alternate the two programs, so that both see the same
machine; the figures are medians over the rounds.

Measures start-up, time per press, private bytes after start and after 1,500
presses, and the program files' stripped sizes; prints a table and writes it,
with the machine, to a Markdown file laid out by report-template.md (beside
this file), and the findings written by hand after it. A missed target is
reported, never a failure: the exit status is non-zero only when something
could not be measured.
"""

import argparse
import dataclasses
import datetime
import json
import os
import platform
import shutil
import statistics
import string
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(ROOT, "scripts"))
# The desktop and the session the end-to-end tests use.
from winedesk.desktop import DESKTOP_SIZE  # noqa: E402
from winedesk.session import Session, screenshot  # noqa: E402

REPORT_TEMPLATE = os.path.join(HERE, "report-template.md")
# The Wine session's logs: the probe's, each program start's, the desktop's set-up.
LOGS = os.path.join(ROOT, "build", "bench")
SESSION_NAME = "wine"  # the folder in LOGS, emptied at each start
STRIP = "x86_64-w64-mingw32-strip"
ANSWER_TIMEOUT = 120  # seconds for a probe's answer; a loaded machine answers slowly

TARGETS = {
    "startup": 1.05,
    "press": 1.05,
    "memory": 1.20,
}
# The program file's own target: twice the floor's fair size (the floor plus
# the stored form the program must carry), in bytes.
SIZE_LIMIT = 192512


class Unmeasurable(Exception):
    pass


# ---- measuring ---------------------------------------------------------------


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


def one_run(session, exe, presses, memory_presses, shot=None):
    """Starts the program, measures it, closes it. Returns a dict of figures.
    With presses 0, measures the start alone; with memory_presses 0, takes no
    second memory reading. A failure leaves the program to the session's stop()."""
    name = os.path.basename(exe)
    # Sent first, answered once the window is ready: the answer's arrival ends the start-up.
    session.prober.send("wait-ready", 60000)
    started = time.monotonic()
    session.start_program(exe)
    proc = session.proc
    at, ready = session.prober.receive("wait-ready", 90)
    if not ready["ready"]:
        raise Unmeasurable("%s: no ready window within 60 s: %s" % (name, ready))
    figures = {"startup_ms": (at - started) * 1000.0, "ready": ready, "startup_cpu_ms": cpu_ms(proc.pid)}
    if shot:
        screenshot(session.display, shot)
    mem = session.probe("memory", timeout=ANSWER_TIMEOUT)
    figures["private_start"], figures["private_source"] = private_bytes(mem)
    figures["working_set_start"] = mem["working_set"]
    figures["unix_private_start"] = unix_private_bytes(proc.pid)

    if presses:
        press(session, name, presses, memory_presses, figures)
    if not session.probe("close", timeout=ANSWER_TIMEOUT).get("posted"):
        raise Unmeasurable("%s: no main window to close" % name)
    if session.probe("wait-gone", 20000, timeout=ANSWER_TIMEOUT)["timeout"]:
        raise Unmeasurable("%s: the window did not close" % name)
    try:
        figures["exit_status"] = session.wait_exit(30)
    except AssertionError as e:
        raise Unmeasurable("%s: %s" % (name, e)) from None
    return figures


def press_lines(session, name, count):
    """Presses the button `count` times through the probe, which times them; the probe's answer."""
    timed = session.probe("press", count, timeout=count * 0.5 + 60)
    if not timed["ok"]:
        raise Unmeasurable("%s: the log did not gain exactly %d press lines: %s" % (name, count, timed))
    return timed


def press(session, name, presses, memory_presses, figures):
    """Times the presses, then goes on to the second memory reading."""
    pid = session.proc.pid
    cpu_before = cpu_ms(pid)
    timed = press_lines(session, name, presses)
    cpu_after = cpu_ms(pid)
    figures["press_cpu_ms"] = (cpu_after - cpu_before) / presses if cpu_before is not None else None
    figures["press_ms"] = timed["per_press_ms"]
    figures["press_median_ms"] = timed["median_press_ms"]
    if memory_presses:
        figures["lines"] = timed["lines_after"]
        rest = memory_presses - presses
        if rest > 0:
            figures["lines"] = press_lines(session, name, rest)["lines_after"]
        mem = session.probe("memory", timeout=ANSWER_TIMEOUT)
        figures["private_pressed"], _ = private_bytes(mem)
        figures["working_set_pressed"] = mem["working_set"]
        figures["unix_private_pressed"] = unix_private_bytes(pid)


@dataclasses.dataclass
class Measurement:
    runs: dict  # name -> the figures of each run, in order
    elapsed: float  # seconds, the desktop's set-up included
    load_before: tuple
    load_after: tuple


def round_slots(args, index):
    """(presses, memory presses) of each start in a round, in order."""
    slots = [(0, 0)] * args.starts + [(args.presses, 0)] * args.press_runs
    if index < args.memory_rounds and args.press_runs:
        slots[args.starts] = (args.presses, args.memory_presses)
    return slots


def print_round(runs, number, order):
    for name, _ in order:
        mine = [f for f in runs[name] if f["round"] == number]
        pressed = [f["press_ms"] for f in mine if "press_ms" in f]
        memory = [f for f in mine if "private_pressed" in f]
        print("round %d %-7s start %6.1f ms  press %6.2f ms  private %5.0f KiB%s  (medians; exit %s)"
              % (number, name, median([f["startup_ms"] for f in mine]),
                 median(pressed) if pressed else float("nan"),
                 median([f["private_start"] for f in mine]) / 1024,
                 " -> %5.0f KiB" % (memory[0]["private_pressed"] / 1024) if memory else "",
                 sorted({f["exit_status"] for f in mine})), flush=True)


def measure(args, subjects):
    """Every round, on one session's desktop; the session is ended on any exit."""
    runs = {name: [] for name, _ in subjects}
    load_before = os.getloadavg()
    began = time.monotonic()
    session = Session(SESSION_NAME, program=args.program, probe=args.probe, artifacts=LOGS)
    try:
        session.start()
        print("prefix ready in %.0f s" % (time.monotonic() - began), flush=True)
        # One unmeasured start of each, so that neither is the first to load Wine's DLLs.
        for name, exe in subjects:
            one_run(session, exe, 10, 10)
        for r in range(args.rounds):
            # Floor and program take turns start by start, and the order swaps every round: each
            # program/floor pair is measured seconds apart, under the same load.
            order = subjects if r % 2 == 0 else subjects[::-1]
            for slot, (presses, memory_presses) in enumerate(round_slots(args, r)):
                for name, exe in order:
                    shot = args.screenshot if r == 0 and slot == 0 and name == "program" else None
                    f = one_run(session, exe, presses, memory_presses, shot)
                    f["round"], f["slot"] = r + 1, slot
                    runs[name].append(f)
            print_round(runs, r + 1, order)
    finally:
        session.stop()
    return Measurement(runs, time.monotonic() - began, load_before, os.getloadavg())


# ---- medians and ratios --------------------------------------------------------


def median(values):
    return statistics.median(values) if values else float("nan")


def verdict(ratio, target, extra=True):
    if ratio != ratio:
        return "not measured"
    return "PASS" if ratio <= target and extra else "MISS"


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


class Figures:
    """The runs of both programs: medians of a figure, and program/floor ratios."""

    def __init__(self, runs):
        self.runs = runs

    def med(self, name, key):
        return median([f[key] for f in self.runs[name] if f.get(key) is not None])

    def paired_ratio(self, key):
        """Median of program/floor over the pairs measured side by side in time."""
        floor = {(f["round"], f["slot"]): f[key] for f in self.runs["floor"] if f.get(key)}
        return median([f[key] / floor[(f["round"], f["slot"])] for f in self.runs["program"]
                       if f.get(key) and floor.get((f["round"], f["slot"]))])

    def everywhere(self, key, runs_with=None):
        """Whether every run (every one holding `runs_with`) has the figure."""
        return all(f.get(key) is not None for n in self.runs for f in self.runs[n]
                   if runs_with is None or runs_with in f)

    def sources(self, key):
        return sorted({f[key] for n in self.runs for f in self.runs[n]})


def digits(unit, value):
    """Decimal places for a figure in the first table."""
    return (0 if value >= 1000 else 1) if unit == "KiB" else 2 if value < 100 else 1


def target_table(args, figures, sizes):
    """The measures against their targets: the report's first table."""
    rows = []

    def row(label, key, unit, scale, target):
        fl, pr = figures.med("floor", key) / scale, figures.med("program", key) / scale
        ratio = figures.paired_ratio(key)
        rows.append((label, fl, pr, unit, ratio, "<= %.2f" % target, verdict(ratio, target)))

    row("start-up to the painted window with its banner", "startup_ms", "ms", 1, TARGETS["startup"])
    row("press to line (mean of %d BM_CLICKs)" % args.presses, "press_ms", "ms", 1, TARGETS["press"])
    row("private bytes after start", "private_start", "KiB", 1024, TARGETS["memory"])
    row("private bytes after %d presses" % args.memory_presses, "private_pressed", "KiB", 1024,
        TARGETS["memory"])
    fl, pr = sizes["floor"] / 1024, sizes["program"] / 1024
    rows.append(("program file, stripped", fl, pr, "KiB", pr / fl,
                 "at most %s bytes (%d KiB); it is %s" % (format(SIZE_LIMIT, ","), SIZE_LIMIT // 1024,
                                                          format(sizes["program"], ",")),
                 "PASS" if sizes["program"] <= SIZE_LIMIT else "MISS"))

    table = ["| measure | floor | program | unit | program/floor, paired | target | result |",
             "| --- | ---: | ---: | --- | ---: | --- | --- |"]
    for label, fl, pr, unit, ratio, target, v in rows:
        table.append("| %s | %.*f | %.*f | %s | %.2f | %s | %s |"
                     % (label, digits(unit, fl), fl, digits(unit, pr), pr, unit, ratio, target, v))
    return "\n".join(table)


def detail_table(args, figures, subjects):
    """Further medians that explain the first table's."""
    detail = ["| figure (medians) | floor | program |", "| --- | ---: | ---: |"]

    def cells(label, floor, program):
        detail.append("| %s | %s | %s |" % (label, floor, program))

    def drow(label, key, fmt):
        cells(label, fmt(figures.med("floor", key)), fmt(figures.med("program", key)))

    def kib(v):
        return "%.0f KiB" % (v / 1024)

    def ms(v):
        return "%.1f ms" % v

    drow("press to line, median single press", "press_median_ms", lambda v: "%.2f ms" % v)
    if figures.everywhere("press_cpu_ms", runs_with="press_ms"):
        drow("CPU time of the program's process per press (/proc, 10 ms ticks)", "press_cpu_ms",
             lambda v: "%.2f ms" % v)
        drow("CPU time of the program's process from start to ready (/proc)", "startup_cpu_ms", ms)
    for label, key in (("window first seen visible (probe's clock, from its wait)", "visible_ms"),
                       ("banner read back from the log (probe's clock)", "banner_ms"),
                       ("window seen painted, the answer sent (probe's clock)", "painted_ms")):
        cells("start-up, " + label, *(ms(median([f["ready"][key] for f in figures.runs[name]]))
                                      for name in ("floor", "program")))
    drow("working set after start", "working_set_start", kib)
    drow("working set after %d presses" % args.memory_presses, "working_set_pressed", kib)
    if figures.everywhere("unix_private_start"):
        drow("RssAnon+VmSwap of the Unix process after start (/proc)", "unix_private_start", kib)
        drow("RssAnon+VmSwap after %d presses (/proc)" % args.memory_presses, "unix_private_pressed", kib)
    drow("log lines after %d presses (banner included)" % args.memory_presses, "lines", lambda v: "%.0f" % v)
    cells("exit status", *(sorted({f["exit_status"] for f in figures.runs[name]}) for name in ("floor", "program")))
    cells("file sections (raw bytes)", *(", ".join("%s %d" % s for s in section_sizes(exe)) for _, exe in subjects))
    return "\n".join(detail)


def unpaired_ratios(args, figures):
    """The ratios of the plain medians, which load moves more than the paired ones."""
    return "Program/floor as the ratio of the plain medians, not paired: " + ", ".join(
        "%s %.2f" % (label, figures.med("program", key) / figures.med("floor", key))
        for label, key in (("start-up", "startup_ms"), ("press to line", "press_ms"),
                           ("private bytes after start", "private_start"),
                           ("after %d presses" % args.memory_presses, "private_pressed"))) + "."


def round_table(args, runs):
    """Start-up and press to line round by round: medians of the pairs and of their ratios."""
    spread = ["| round | floor start-up | program start-up | ratio | floor press | program press | ratio |",
              "| ---: | ---: | ---: | ---: | ---: | ---: | ---: |"]
    for i in range(1, args.rounds + 1):
        cells = []
        for key, places in (("startup_ms", 1), ("press_ms", 2)):
            pairs = {}
            for name in ("floor", "program"):
                for f in runs[name]:
                    if f["round"] == i and key in f:
                        pairs.setdefault(f["slot"], {})[name] = f[key]
            both = [v for v in pairs.values() if len(v) == 2]
            if not both:
                cells += ["-"] * 3
                continue
            cells += ["%.*f ms" % (places, median([v["floor"] for v in both])),
                      "%.*f ms" % (places, median([v["program"] for v in both])),
                      "%.2f" % median([v["program"] / v["floor"] for v in both])]
        spread.append("| %d | %s |" % (i, " | ".join(cells)))
    return "\n".join(spread)


# ---- the report ------------------------------------------------------------------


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
                            cwd=HERE).stdout.strip()
    return {
        "commit": commit or "unknown",
        "date": datetime.datetime.now().astimezone().strftime("%Y-%m-%d %H:%M %Z"),
        "uname": " ".join(platform.uname()),
        "cpu": "%s (%d cores)" % (cpu, os.cpu_count() or 0),
        "wine": wine_version,
    }


def write_report(args, measured, tables):
    """The report's template filled in, then the findings written by hand."""
    memory_rounds = min(args.memory_rounds, args.rounds)
    with open(REPORT_TEMPLATE) as f:
        template = string.Template(f.read())
    text = template.substitute(
        machine(),
        load_before="%.2f %.2f %.2f" % measured.load_before,
        load_after="%.2f %.2f %.2f" % measured.load_after,
        desktop="%dx%d" % DESKTOP_SIZE,
        program=os.path.relpath(args.program),
        floor=os.path.relpath(args.floor),
        dry_run=" (the same file: a dry run)" if os.path.samefile(args.program, args.floor) else "",
        rounds=args.rounds, starts=args.starts, press_runs=args.press_runs, presses=args.presses,
        memory_rounds=memory_rounds, memory_presses=args.memory_presses,
        start_count=args.rounds * (args.starts + args.press_runs), press_count=args.rounds * args.press_runs,
        strip=STRIP, elapsed="%.0f" % measured.elapsed, **tables)
    if args.notes and os.path.isfile(args.notes):
        with open(args.notes) as f:
            text += "\n" + f.read().strip() + "\n"
    folder = os.path.dirname(os.path.abspath(args.out))
    os.makedirs(folder, exist_ok=True)
    with open(args.out, "w") as f:
        f.write(text)


def parse_args():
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
    ap.add_argument("--out", help="Markdown file to write the results to")
    ap.add_argument("--notes", help="Markdown file whose text is added to the results")
    return ap.parse_args()


def main():
    args = parse_args()
    for path in (args.program, args.floor, args.probe):
        if not os.path.isfile(path):
            print("no such file: %s" % path, file=sys.stderr)
            return 2
    subjects = [("floor", os.path.abspath(args.floor)), ("program", os.path.abspath(args.program))]

    try:
        measured = measure(args, subjects)
    except (Unmeasurable, RuntimeError) as e:
        print("could not measure: %s (logs in %s)" % (e, os.path.join(LOGS, SESSION_NAME)),
              file=sys.stderr)
        return 1
    except KeyboardInterrupt:
        print("interrupted; the programs and the Wine desktop were ended", file=sys.stderr)
        return 130
    if args.raw:
        with open(args.raw, "w") as f:
            json.dump(measured.runs, f, indent=1)

    figures = Figures(measured.runs)
    sizes = {name: stripped_size(exe, tempfile.gettempdir()) for name, exe in subjects}
    tables = {
        "table": target_table(args, figures, sizes),
        "detail": detail_table(args, figures, subjects),
        "unpaired": unpaired_ratios(args, figures),
        "spread": round_table(args, measured.runs),
        "private_source": " / ".join(figures.sources("private_source")),
    }
    for name in ("table", "detail", "unpaired"):
        print()
        print(tables[name])
    print("\nWine benchmark took %.0f s" % measured.elapsed)

    if args.out:
        write_report(args, measured, tables)
        print("wrote %s" % args.out)
    return 0


if __name__ == "__main__":
    sys.exit(main())
