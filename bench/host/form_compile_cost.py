#!/usr/bin/env python3
"""What a stored form costs the C++ compiler, as compile_form() builds it:
formc --cpp FILE --data FILE, the registration and class tables compiled
after the class's header, the stored form's bytes (the data file, which
includes no header) compiled alone.

Targets, for the largest stored form (16 MiB: a caption of ASCII letters, and
one of letters of two bytes each, which GCC writes into its assembly as
escapes): the data file compiled by x86_64-w64-mingw32-g++ -Os in at most
2 s and 400 MB. That file is the part a form's size drives; the registration
costs the same for every form (the library's headers: see "a form of no
property"), and is printed beside it with the whole set's sum. For a form
that carries a 3 MiB picture: every process of its build (formc, each
compile) at most 300 MB. For comparison, the one file formc --cpp writes
without --data (bytes and registration together) is measured too, with no
target. Each process's time (user and system) and peak memory (its resident
set, from the system) are printed; a target missed is marked MISS, and the
status is the number missed.

    bench/host/form_compile_cost.py [FORMC]   (default build/host/tools/formc/formc)
"""

import os
import struct
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
COMPILER = "x86_64-w64-mingw32-g++"
MAX_STREAM = 16 << 20  # gui::stream::kMaxStreamBytes

HEADER = """#pragma once
#include "gui/core/form.h"
class TBench : public gui::TForm {
  GUI_DECLARE_CLASS()
};
"""


def measure(cmd):
    """Runs `cmd`; returns its processor time (user and system) in seconds, which a
    busy machine changes less than the clock's, and its peak resident set in MB."""
    child = subprocess.Popen(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    _, status, usage = os.wait4(child.pid, 0)
    elapsed = usage.ru_utime + usage.ru_stime
    errors = child.stderr.read().decode(errors="replace")
    child.stderr.close()
    if os.waitstatus_to_exitcode(status) != 0:
        raise SystemExit("%s failed:\n%s" % (" ".join(cmd), errors[-2000:]))
    return elapsed, usage.ru_maxrss / 1000  # ru_maxrss is in KiB on Linux


def bmp(width, height):
    """A 24-bit BMP of width x height pixels, rows padded to 4 bytes."""
    row = (width * 3 + 3) // 4 * 4
    pixels = bytes((x * 7 + y) & 0xFF for y in range(1) for x in range(row)) * height
    header = struct.pack("<2sIHHI", b"BM", 54 + len(pixels), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    return header + info + pixels


def compile_cost(folder, source):
    return measure([COMPILER, "-std=gnu++20", "-Os", "-ffunction-sections", "-fdata-sections", "-I", ROOT,
                    "-I", folder, "-c", source, "-o", source + ".o"])


def build(formc, folder, form_text, name, data):
    """Compiles the form with formc and its C++ with the compiler, each measured:
    with `data`, as two files; the data file's cost and the registration's, else
    the one file's cost as both."""
    form = os.path.join(folder, name + ".form")
    with open(form, "w", encoding="utf-8") as f:
        f.write(form_text)
    with open(os.path.join(folder, "bench.h"), "w", encoding="utf-8") as f:
        f.write(HEADER)
    cpp = os.path.join(folder, name + "_form.cpp")
    data_cpp = os.path.join(folder, name + "_form_data.cpp")
    formc_cost = measure([formc, form, "--cpp", cpp] + (["--data", data_cpp] if data else []))
    unit = os.path.join(folder, name + "_checked.cpp")
    with open(unit, "w", encoding="utf-8") as f:
        f.write('#include "bench.h"\n#include "%s_form.cpp"\n' % name)
    registration_cost = compile_cost(folder, unit)
    if not data:
        return os.path.getsize(cpp), formc_cost, registration_cost, registration_cost
    return os.path.getsize(data_cpp), formc_cost, compile_cost(folder, data_cpp), registration_cost


def main():
    formc = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build", "host", "tools", "formc", "formc")
    misses = 0

    def verdict(met):
        nonlocal misses
        misses += 0 if met else 1
        return "ok" if met else "MISS"

    with tempfile.TemporaryDirectory(prefix="form-compile-cost-") as folder:
        # What the form's class and the headers cost alone, for comparison.
        _, _, _, (seconds, megabytes) = build(formc, folder, "object Bench: TBench\nend\n", "empty", True)
        print("a form of no property, its registration: compiled by %s -Os: %.2f s, %.0f MB"
              % (COMPILER, seconds, megabytes))
        # A caption of ASCII letters, and one of letters of two bytes each,
        # which GCC writes out as escapes: the costliest text.
        for what, letter, size in (("ASCII", "a", 1), ("two-byte", "\u00e9", 2)):
            text = "object Bench: TBench\n  Caption = '" + letter * ((MAX_STREAM - 64) // size) + "'\nend\n"
            print("stored form of 16 MiB, %s text, compiled by %s -Os:" % (what, COMPILER))
            source, formc_cost, (seconds, megabytes), registration = build(formc, folder, text, "largest", True)
            print("  formc: %.2f s, %.0f MB" % formc_cost)
            print("  the data file (%.1f MB of C++): %.2f s (at most 2 s: %s), %.0f MB (at most 400 MB: %s)"
                  % (source / 1e6, seconds, verdict(seconds <= 2), megabytes, verdict(megabytes <= 400)))
            print("  the registration: %.2f s, %.0f MB; the whole set %.2f s, at most %.0f MB a process"
                  % (*registration, seconds + registration[0], max(megabytes, registration[1])))
            source, _, (seconds, megabytes), _ = build(formc, folder, text, "largest", False)
            print("  as one file (formc --cpp alone, %.1f MB of C++): %.2f s, %.0f MB" % (source / 1e6, seconds,
                                                                                         megabytes))

        with open(os.path.join(folder, "picture.bmp"), "wb") as f:
            f.write(bmp(1024, 1024))
        text = "object Bench: TBench\n  Icon.Data = bitmap 'picture.bmp'\nend\n"
        source, formc_cost, data_cost, registration_cost = build(formc, folder, text, "picture", True)
        print("form with a 3 MiB picture: %.1f MB of C++ in its data file" % (source / 1e6))
        for what, (seconds, megabytes) in (("formc", formc_cost), ("the data file, %s -Os" % COMPILER, data_cost),
                                           ("the registration, %s -Os" % COMPILER, registration_cost)):
            print("  %s: %.2f s, %.0f MB (at most 300 MB: %s)" % (what, seconds, megabytes,
                                                                 verdict(megabytes <= 300)))
        _, _, (seconds, megabytes), _ = build(formc, folder, text, "picture", False)
        print("  as one file (formc --cpp alone): %.2f s, %.0f MB" % (seconds, megabytes))
    print("form compile cost: %d missed" % misses)
    return misses


if __name__ == "__main__":
    sys.exit(main())
