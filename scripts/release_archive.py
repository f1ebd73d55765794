#!/usr/bin/env python3
"""Writes the release archive and its checksum (scripts/release.sh runs it):

    OUTPUT/win64_test-VERSION.zip   win64_test.exe, formc.exe (when given),
                                    README.txt and LICENSE
    OUTPUT/SHA256SUMS               its SHA-256, as sha256sum writes it

The folder's SHA256SUMS keeps every other line it holds (older archives,
other files): the archive's own line is replaced, or added at the end.
The same inputs give the same bytes: the members in a fixed order, each
with the commit's time, fixed modes and one compression. Each file is
written beside its target and renamed over it, so that a failure leaves
the older release whole."""

import argparse
import hashlib
import io
import os
import sys
import tempfile
import time
import zipfile

README = """Win64 application test {version}

A small 64-bit Windows desktop program: one window with a "TEST THIS"
button and a log; every press appends "TEST completed at " and the
system's tick count in milliseconds.

Running it: win64_test.exe needs 64-bit Windows (or Wine on Linux:
`wine win64_test.exe`); it is one file, with nothing to install.

{formc}Using it: the MIT License, in LICENSE beside this file.

Checking it: SHA256SUMS, beside this archive, holds the archive's SHA-256
(`sha256sum -c SHA256SUMS`).
"""


FORMC_README = """Forms: formc.exe, the form compiler, for 64-bit Windows too (one
file): `formc.exe FORM --stream OUT.bin --cpp OUT.cpp` compiles a form
description, `formc.exe dump win64_test.exe` shows the program's form;
`formc.exe --help` says the rest.

"""


def write_atomically(path, data):
    folder = os.path.dirname(path) or "."
    fd, temporary = tempfile.mkstemp(prefix="." + os.path.basename(path) + ".", dir=folder)
    try:
        with os.fdopen(fd, "wb") as f:
            f.write(data)
        os.chmod(temporary, 0o644)
        os.replace(temporary, path)
    except BaseException:
        os.unlink(temporary)
        raise


def sums_with(path, name, digest):
    """The bytes of SHA256SUMS at path with name's line given the new digest
    (in its place, or added at the end), every other line kept as it was.
    sha256sum's line: 64 hex digits, a space, " " or "*" (binary), the name."""
    ours = ("%s  %s" % (digest, name)).encode()
    try:
        with open(path, "rb") as f:
            lines = f.read().splitlines()
    except FileNotFoundError:
        lines = []
    out = []
    for line in lines:
        if line[64:65] == b" " and line[65:66] in (b" ", b"*") and line[66:] == name.encode():
            if ours not in out:
                out.append(ours)
        else:
            out.append(line)
    if ours not in out:
        out.append(ours)
    return b"".join(line + b"\n" for line in out)


def member(name, data, mode, when):
    info = zipfile.ZipInfo(name, date_time=time.gmtime(when)[:6])
    info.create_system = 3  # Unix, so that the mode below counts
    info.external_attr = (0o100000 | mode) << 16
    info.compress_type = zipfile.ZIP_DEFLATED
    return info, data


def archive(version, program, licence, when, formc=None):
    with open(program, "rb") as f:
        program_bytes = f.read()
    with open(licence, "rb") as f:
        licence_bytes = f.read()
    readme = README.format(version=version, formc=FORMC_README if formc else "")
    members = [
        member("LICENSE", licence_bytes, 0o644, when),
        member("README.txt", readme.encode(), 0o644, when),
    ]
    if formc:
        with open(formc, "rb") as f:
            members.append(member("formc.exe", f.read(), 0o755, when))
    members.append(member("win64_test.exe", program_bytes, 0o755, when))
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w") as z:
        for info, data in members:
            z.writestr(info, data, compresslevel=9)
    return out.getvalue()


def main():
    parser = argparse.ArgumentParser(description="Writes the release archive and its SHA256SUMS.")
    parser.add_argument("--version", required=True)
    parser.add_argument("--time", type=int, required=True, help="the commit's time, seconds since 1970")
    parser.add_argument("--program", required=True)
    parser.add_argument("--license", required=True, help="the licence the program is under")
    parser.add_argument("--formc", help="formc.exe, the form compiler for Windows, to carry too")
    parser.add_argument("--output", required=True)
    args = parser.parse_args()
    # A zip file's dates start in 1980.
    when = max(args.time, 315532800)
    name = "win64_test-%s.zip" % args.version
    data = archive(args.version, args.program, args.license, when, args.formc)
    os.makedirs(args.output, exist_ok=True)
    sums = os.path.join(args.output, "SHA256SUMS")
    # Read before anything is written: a SHA256SUMS that cannot be read
    # leaves the folder as it was.
    sums_bytes = sums_with(sums, name, hashlib.sha256(data).hexdigest())
    write_atomically(os.path.join(args.output, name), data)
    write_atomically(sums, sums_bytes)
    print("release: %s (%d bytes), %s" % (os.path.join(args.output, name), len(data), sums))
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main())
    except OSError as e:
        # One line, as the rest of the release speaks: what and why.
        print("release: cannot write the release: %s%s" % (e.strerror or e, ": %s" % e.filename if e.filename else ""),
              file=sys.stderr)
        sys.exit(1)
