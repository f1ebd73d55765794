"""formc.exe under Wine keeps the Linux formc's promises about a person's
files: the same stream and C++ for the project's form, UTF-8 and long paths,
piped bytes passed exactly, the input never an output, and an output that
cannot be replaced left whole with nothing behind.

Environment: FORMC_EXE (formc.exe), FORMC (the Linux formc, to compare
with; its comparisons are skipped without it), HOLD_FILE (hold_file.exe),
FORM_SOURCE (app/unit1/unit1.form).
"""

import os
import shutil
import subprocess
import tempfile
import unittest

FORMC_EXE = os.environ["FORMC_EXE"]
FORMC = os.environ.get("FORMC", "")
HOLD_FILE = os.environ["HOLD_FILE"]
FORM_SOURCE = os.environ["FORM_SOURCE"]

SMALL_FORM = "object Form1: TForm1\n  Caption = 'caf\u00e9'#26'x'#10'y'\nend\n".encode()


def windows_path(path):
    """A Linux path as Wine's Z: drive names it."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


class FormcExe(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.prefix = tempfile.mkdtemp(prefix="formc-exe-wine-")
        cls.env = dict(os.environ, WINEPREFIX=cls.prefix, WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree,mshtml=")
        cls.env.pop("DISPLAY", None)  # a console program: no window, no desktop
        subprocess.run(["wineboot", "--init"], env=cls.env, capture_output=True, timeout=300, check=False)

    @classmethod
    def tearDownClass(cls):
        subprocess.run(["wineserver", "-k"], env=cls.env, capture_output=True, timeout=60, check=False)
        shutil.rmtree(cls.prefix, ignore_errors=True)

    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="formc-exe-")
        self.addCleanup(shutil.rmtree, self.folder, True)

    def formc_exe(self, *args, stdin=b"", cwd=None):
        return subprocess.run(["wine", FORMC_EXE, *args], input=stdin, capture_output=True, env=self.env,
                              cwd=cwd or self.folder, timeout=120, check=False)

    def write(self, name, data):
        path = os.path.join(self.folder, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as file:
            file.write(data)
        return path

    def read(self, name):
        with open(os.path.join(self.folder, name), "rb") as file:
            return file.read()

    def assertRefused(self, run, why):
        self.assertEqual(run.returncode, 1, run.stderr.decode(errors="replace"))
        self.assertIn(why, run.stderr.decode(errors="replace"))

    def test_the_projects_form_gives_the_linux_stream_and_cpp(self):
        if not FORMC:
            self.skipTest("no Linux formc given (FORMC) to compare with")
        # Named alike, as the C++'s #line directives show the name given.
        unit1, form = os.path.split(FORM_SOURCE)
        run = self.formc_exe(form, "--stream", windows_path(os.path.join(self.folder, "unit1.bin")), "--cpp",
                             windows_path(os.path.join(self.folder, "unit1.cpp")), cwd=unit1)
        self.assertEqual(run.returncode, 0, run.stderr)
        subprocess.run([FORMC, form, "--stream", os.path.join(self.folder, "linux.bin"), "--cpp",
                        os.path.join(self.folder, "linux.cpp")], cwd=unit1, check=True)
        self.assertEqual(len(self.read("unit1.bin")), 49887)
        self.assertEqual(self.read("unit1.bin"), self.read("linux.bin"))
        self.assertEqual(self.read("unit1.cpp"), self.read("linux.cpp"))

    def test_utf8_and_long_paths(self):
        long_folder = os.path.join(*(["f" * 50] * 6))
        for name in ["caf\u00e9.form", "\u0444\u043e\u0440\u043c\u0430.form", os.path.join(long_folder, "x.form")]:
            with self.subTest(name=name):
                if name.startswith("f"):
                    self.assertGreater(len(windows_path(os.path.join(self.folder, name))), 300)
                form = self.write(name, SMALL_FORM)
                out = os.path.splitext(name)[0] + ".bin"
                run = self.formc_exe(windows_path(form), "--stream", windows_path(os.path.join(self.folder, out)))
                self.assertEqual(run.returncode, 0, run.stderr.decode(errors="replace"))
                dump = self.formc_exe("dump", windows_path(os.path.join(self.folder, out)))
                self.assertEqual(dump.returncode, 0, dump.stderr)
                self.assertEqual(dump.stdout, SMALL_FORM)
                # And the name in a message as it was written.
                refused = self.formc_exe(windows_path(form), "--stream", windows_path(form))
                self.assertRefused(refused, "it is the form description '" + windows_path(form))

    def test_piped_form_stream_and_dump_are_byte_exact(self):
        unit1 = os.path.dirname(FORM_SOURCE)
        with open(FORM_SOURCE, "rb") as file:
            source = file.read()
        # Its picture is found from the folder formc runs in.
        run = self.formc_exe("-", "--stream", "-", stdin=source, cwd=unit1)
        self.assertEqual(run.returncode, 0, run.stderr)
        stream = run.stdout
        self.assertEqual(len(stream), 49887)
        self.assertIn(b"\x1a", stream)
        self.assertIn(b"\n", stream)
        if FORMC:
            linux = subprocess.run([FORMC, "-", "--stream", "-"], input=source, capture_output=True, cwd=unit1,
                                   check=True)
            self.assertEqual(stream, linux.stdout)
        dump = self.formc_exe("dump", "-", stdin=stream)
        self.assertEqual(dump.returncode, 0, dump.stderr)
        self.assertNotIn(b"\r\n", dump.stdout)
        if FORMC:
            linux = subprocess.run([FORMC, "dump", "-"], input=stream, capture_output=True, check=True)
            self.assertEqual(dump.stdout, linux.stdout)
        small = self.formc_exe("-", "--stream", "-", stdin=SMALL_FORM)
        self.assertEqual(self.formc_exe("dump", "-", stdin=small.stdout).stdout, SMALL_FORM)

    def test_the_input_is_refused_as_an_output_by_every_name(self):
        form = self.write("form.form", SMALL_FORM)
        os.link(form, os.path.join(self.folder, "link.form"))
        os.symlink("form.form", os.path.join(self.folder, "symlink.form"))
        for output in ["form.form", "FORM.FORM", ".\\form.form", "sub\\..\\form.form", windows_path(form),
                       "link.form", "symlink.form"]:
            with self.subTest(output=output):
                run = self.formc_exe("form.form", "--stream", output)
                self.assertRefused(run, "it is the form description 'form.form' that formc reads")
                self.assertEqual(self.read("form.form"), SMALL_FORM)
                self.assertEqual(sorted(os.listdir(self.folder)), ["form.form", "link.form", "symlink.form"])

    def test_an_output_held_by_another_program_is_left_whole(self):
        self.write("form.form", SMALL_FORM)
        old = self.write("out.bin", b"old bytes")
        holder = subprocess.Popen(["wine", HOLD_FILE, windows_path(old)], stdin=subprocess.PIPE,
                                  stdout=subprocess.PIPE, env=self.env)
        try:
            self.assertEqual(holder.stdout.readline().strip(), b"held")
            run = self.formc_exe("form.form", "--stream", "out.bin", "--cpp", "new.cpp")
            self.assertRefused(run, "cannot write 'out.bin': another program has it open")
        finally:
            holder.stdin.close()
            holder.wait(timeout=60)
        self.assertEqual(self.read("out.bin"), b"old bytes")
        self.assertEqual(sorted(os.listdir(self.folder)), ["form.form", "out.bin"])
        # Once it is let go, the same run replaces it.
        run = self.formc_exe("form.form", "--stream", "out.bin")
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertNotEqual(self.read("out.bin"), b"old bytes")
        self.assertEqual(sorted(os.listdir(self.folder)), ["form.form", "out.bin"], "the old file stayed beside")

    def test_a_read_only_target_is_left_whole(self):
        self.write("form.form", SMALL_FORM)
        target = self.write("out.bin", b"old bytes")
        os.chmod(target, 0o444)  # Wine shows it with the read-only attribute
        run = self.formc_exe("form.form", "--stream", "out.bin")
        self.assertRefused(run, "cannot write 'out.bin': it is read-only")
        self.assertEqual(self.read("out.bin"), b"old bytes")
        self.assertEqual(sorted(os.listdir(self.folder)), ["form.form", "out.bin"])

    def test_device_names_are_refused_as_devices(self):
        self.write("form.form", SMALL_FORM)
        for name in ["NUL", "nul.bin", "CON", "CONOUT$", "COM1", "lpt9.txt", "sub\\AUX"]:
            with self.subTest(name=name):
                run = self.formc_exe("form.form", "--stream", name)
                self.assertRefused(run, "cannot write '" + name + "': it is a device, not a plain file "
                                   "(- stands for the standard output)")
                self.assertEqual(sorted(os.listdir(self.folder)), ["form.form"])
        run = self.formc_exe("NUL", "--check")
        self.assertRefused(run, "cannot read the form description 'NUL': it is a device, not a plain file")


if __name__ == "__main__":
    unittest.main()
