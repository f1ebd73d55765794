#!/usr/bin/python3
"""Checks of the built Win64 program file.

Paths come from the environment:
  PROGRAM      the .exe
  MANIFEST     app/win64_test.manifest
  FORM_STREAM  the main window's stored form as the build wrote it ("TPF0"...)
  ICON         app/resources/robot.bmp
  FORMC        the host build's form compiler
  FORM_SOURCE  app/unit1/unit1.form

Run with /usr/bin/python3, which has pefile.
"""

import os
import struct
import subprocess
import tempfile
import unittest

import pefile

MACHINE_AMD64 = 0x8664
MAGIC_PE32_PLUS = 0x20B
SUBSYSTEM_WINDOWS_GUI = 2
SUBSYSTEM_NAMES = {1: "NATIVE", 2: "WINDOWS_GUI", 3: "WINDOWS_CUI (console)"}

RT_MANIFEST = 24
MANIFEST_ID = 1
LANG_EN_US = 1033
MANIFEST_BYTES = 581

STREAM_BYTES = 49887
ICON_BYTES = 49206
BINARY_TAG = 0x0A

# DLLs that ship with Windows. Anything else would have to travel with the
# program, which is linked statically so that nothing does.
SYSTEM_DLLS = {
    "advapi32.dll", "comctl32.dll", "comdlg32.dll", "gdi32.dll", "imm32.dll",
    "kernel32.dll", "msvcrt.dll", "ntdll.dll", "ole32.dll", "oleaut32.dll",
    "shell32.dll", "shlwapi.dll", "ucrtbase.dll", "user32.dll", "uxtheme.dll",
    "version.dll", "winmm.dll", "ws2_32.dll",
}


def is_system_dll(name):
    # The Universal CRT's API sets are part of Windows 10 and later too.
    return name in SYSTEM_DLLS or name.startswith("api-ms-win-")


def _env_path(var):
    path = os.environ.get(var)
    if not path:
        raise RuntimeError(f"set {var} to the file's path")
    if not os.path.isfile(path):
        raise RuntimeError(f"{var}={path}: no such file")
    return path


def _read(var):
    with open(_env_path(var), "rb") as f:
        return f.read()


_cache = {}


def program():
    """(bytes, parsed PE) of PROGRAM, loaded once for all tests."""
    if "pe" not in _cache:
        data = _read("PROGRAM")
        pe = pefile.PE(data=data, fast_load=True)
        pe.parse_data_directories(directories=[
            pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_RESOURCE"],
            pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_IMPORT"],
            pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_DELAY_IMPORT"],
        ])
        _cache["pe"] = (data, pe)
    return _cache["pe"]


def count_occurrences(haystack, needle):
    """Occurrences of needle in haystack, overlapping ones included."""
    count, at = 0, haystack.find(needle)
    while at >= 0:
        count += 1
        at = haystack.find(needle, at + 1)
    return count


def _entry_key(entry):
    return entry.id if entry.name is None else str(entry.name)


def resources(pe):
    """Every resource as (type, name, language, size, bytes)."""
    found = []
    root = getattr(pe, "DIRECTORY_ENTRY_RESOURCE", None)
    if root is None:
        return found
    for rtype in root.entries:
        for rname in rtype.directory.entries:
            for rlang in rname.directory.entries:
                size = rlang.data.struct.Size
                data = pe.get_data(rlang.data.struct.OffsetToData, size)
                found.append((_entry_key(rtype), _entry_key(rname), _entry_key(rlang), size, data))
    return found


def describe(found):
    """Resources as text, e.g. 'RT_MANIFEST id 1 language 1033 (581 bytes)'."""
    return "; ".join(f"{pefile.RESOURCE_TYPE.get(t, t)} id {n!r} language {lang} ({size} bytes)"
                     for t, n, lang, size in found)


class Check(unittest.TestCase):
    # Our messages already say what was expected and what was seen.
    longMessage = False


class FileFormat(Check):
    """A windowed program for 64-bit Windows on x86-64."""

    def test_pe32_plus_for_x86_64(self):
        _, pe = program()
        machine = pe.FILE_HEADER.Machine
        magic = pe.OPTIONAL_HEADER.Magic
        self.assertEqual(machine, MACHINE_AMD64,
                         f"machine: expected 0x{MACHINE_AMD64:04x} (x86-64), seen 0x{machine:04x}")
        self.assertEqual(magic, MAGIC_PE32_PLUS,
                         f"optional header magic: expected 0x{MAGIC_PE32_PLUS:x} (PE32+), seen 0x{magic:x}")

    def test_windows_gui_subsystem(self):
        _, pe = program()
        seen = pe.OPTIONAL_HEADER.Subsystem
        self.assertEqual(seen, SUBSYSTEM_WINDOWS_GUI,
                         f"subsystem: expected {SUBSYSTEM_WINDOWS_GUI} (WINDOWS_GUI), "
                         f"seen {seen} ({SUBSYSTEM_NAMES.get(seen, 'other')})")


class Reproducible(Check):
    def test_file_header_time_date_stamp_is_zero(self):
        # Linked with --no-insert-timestamp, so the same sources give the same bytes.
        _, pe = program()
        seen = pe.FILE_HEADER.TimeDateStamp
        self.assertEqual(seen, 0, f"TimeDateStamp: expected 0, seen 0x{seen:08x}")


class Resources(Check):
    """The manifest is the program file's one and only Windows resource."""

    def test_only_resource_is_the_manifest(self):
        _, pe = program()
        seen = [(t, n, lang, size) for t, n, lang, size, _ in resources(pe)]
        expected = [(RT_MANIFEST, MANIFEST_ID, LANG_EN_US, MANIFEST_BYTES)]
        self.assertEqual(seen, expected,
                         f"resources: expected only {describe(expected)}, seen {describe(seen) or 'none'}")

    def test_manifest_resource_is_the_manifest_file(self):
        _, pe = program()
        manifest = _read("MANIFEST")
        self.assertEqual(len(manifest), MANIFEST_BYTES,
                         f"MANIFEST file: expected {MANIFEST_BYTES} bytes, seen {len(manifest)}")
        stored = [data for t, n, _, _, data in resources(pe) if (t, n) == (RT_MANIFEST, MANIFEST_ID)]
        self.assertEqual(len(stored), 1,
                         f"manifest resources (type 24, id 1): expected 1, seen {len(stored)}")
        if stored[0] != manifest:
            at = next((i for i, (a, b) in enumerate(zip(stored[0], manifest)) if a != b),
                      min(len(stored[0]), len(manifest)))
            self.fail(f"manifest resource: expected the {len(manifest)} bytes of MANIFEST, "
                      f"seen {len(stored[0])} bytes differing from offset {at}")


class Static(Check):
    """Linked statically and stripped: nothing to ship beside the .exe."""

    def test_imports_only_windows_system_dlls(self):
        _, pe = program()
        imported = [e.dll.decode("ascii", "replace").lower()
                    for e in getattr(pe, "DIRECTORY_ENTRY_IMPORT", [])]
        delayed = [e.dll.decode("ascii", "replace").lower()
                   for e in getattr(pe, "DIRECTORY_ENTRY_DELAY_IMPORT", [])]
        self.assertIn("kernel32.dll", imported,
                      f"imports: expected KERNEL32.dll among them, seen {imported}")
        others = sorted(name for name in imported + delayed if not is_system_dll(name))
        self.assertEqual(others, [],
                         f"imports: expected Windows system DLLs only, seen also {others} "
                         f"(all imports: {imported + delayed})")

    def test_no_debug_directory(self):
        _, pe = program()
        index = pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_DEBUG"]
        directories = pe.OPTIONAL_HEADER.DATA_DIRECTORY
        self.assertGreater(len(directories), index,
                           f"data directories: expected at least {index + 1}, seen {len(directories)}")
        entry = directories[index]
        self.assertEqual((entry.VirtualAddress, entry.Size), (0, 0),
                         "debug directory: expected none (address 0, size 0), "
                         f"seen address 0x{entry.VirtualAddress:x}, size {entry.Size}")

    def test_no_symbols_or_debug_sections(self):
        _, pe = program()
        header = pe.FILE_HEADER
        self.assertEqual((header.PointerToSymbolTable, header.NumberOfSymbols), (0, 0),
                         "COFF symbol table: expected none, seen "
                         f"{header.NumberOfSymbols} symbols at offset 0x{header.PointerToSymbolTable:x}")
        # Long section names ("/4") live in the symbol string table: only DWARF sections use them.
        names = [s.Name.rstrip(b"\0").decode("ascii", "replace") for s in pe.sections]
        debug = [n for n in names if n.startswith((".debug", "/"))]
        self.assertEqual(debug, [], f"sections: expected no debug sections, seen {debug} among {names}")


class FormStream(Check):
    """The main window's stored form is carried verbatim, the icon inside it."""

    @classmethod
    def setUpClass(cls):
        cls.stream = _read("FORM_STREAM")
        cls.icon = _read("ICON")

    def test_stream_size_and_signature(self):
        self.assertEqual(len(self.stream), STREAM_BYTES,
                         f"FORM_STREAM: expected {STREAM_BYTES} bytes, seen {len(self.stream)}")
        self.assertEqual(self.stream[:4], b"TPF0",
                         f"FORM_STREAM: expected to start with b'TPF0', seen {self.stream[:4]!r}")

    def test_stream_appears_once_in_program(self):
        data, _ = program()
        seen = count_occurrences(data, self.stream)
        self.assertEqual(seen, 1,
                         f"FORM_STREAM ({len(self.stream)} bytes) in PROGRAM: "
                         f"expected exactly 1 verbatim copy, seen {seen}")

    def test_icon_is_stored_as_icon_data(self):
        self.assertEqual(len(self.icon), ICON_BYTES,
                         f"ICON: expected {ICON_BYTES} bytes, seen {len(self.icon)}")
        seen = count_occurrences(self.stream, self.icon)
        self.assertEqual(seen, 1, f"ICON in FORM_STREAM: expected exactly 1 verbatim copy, seen {seen}")
        at = self.stream.find(self.icon)
        self.assertGreaterEqual(at, 9, f"ICON in FORM_STREAM: expected at offset 9 or later, seen {at}")
        # binary tag, its int32 byte count, then Icon.Data's own int32 count of the BMP.
        tag = self.stream[at - 9]
        outer, inner = struct.unpack_from("<ii", self.stream, at - 8)
        self.assertEqual((tag, outer, inner), (BINARY_TAG, ICON_BYTES + 4, ICON_BYTES),
                         f"before ICON at offset {at}: expected tag 0x{BINARY_TAG:02x}, "
                         f"count {ICON_BYTES + 4}, count {ICON_BYTES}; "
                         f"seen tag 0x{tag:02x}, count {outer}, count {inner}")


class FormDump(Check):
    """formc dump reads the stored form out of the program file, as the text
    the program's own description gives, and that text compiles back to it."""

    def _formc(self, *args):
        result = subprocess.run([_env_path("FORMC"), *args], capture_output=True, timeout=60)
        self.assertEqual(result.returncode, 0,
                         f"formc {' '.join(args)}: expected exit status 0, seen {result.returncode}: "
                         f"{result.stderr.decode(errors='replace')}")
        return result.stdout

    def test_program_dumps_to_text_that_compiles_to_its_stored_form(self):
        with tempfile.TemporaryDirectory() as scratch:
            text = os.path.join(scratch, "main.form")
            stream = os.path.join(scratch, "main.bin")
            self._formc("dump", _env_path("PROGRAM"), "-o", text)
            self._formc(text, "--stream", stream)
            with open(stream, "rb") as f:
                compiled = f.read()
        expected = _read("FORM_STREAM")
        self.assertEqual(len(compiled), STREAM_BYTES,
                         f"dump of PROGRAM compiled: expected {STREAM_BYTES} bytes, seen {len(compiled)}")
        self.assertTrue(compiled == expected, "dump of PROGRAM compiled: expected the bytes of FORM_STREAM")

    def test_dump_matches_the_description_value_for_value(self):
        dumped = self._formc("dump", _env_path("PROGRAM")).decode("utf-8")
        source = _read("FORM_SOURCE").decode("utf-8")
        # The same lines, but for the description's comments and its icon, which the dump carries inline.
        described = [line for line in source.splitlines() if not line.startswith("#")]
        seen, skipping = [], False
        for line in dumped.splitlines():
            if line.strip().startswith("Icon.Data = bitmap {"):
                seen.append("  Icon.Data = bitmap '../resources/robot.bmp'")
                skipping = not line.endswith("}")
            elif skipping:
                skipping = not line.endswith("}")
            else:
                seen.append(line)
        self.assertEqual(seen, described, "dump of PROGRAM: expected the lines of FORM_SOURCE")


if __name__ == "__main__":
    unittest.main(verbosity=2)
