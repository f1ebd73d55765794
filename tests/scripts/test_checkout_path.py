"""The commands in a checkout anywhere: a clone in a folder whose path holds
a space, a single quote and a letter beyond ASCII builds the program and its
resource scripts (windres once broke on the quote) and gives the same
program file; in folders of other shapes (a quote then a space, the shell's
own characters, a path long enough to upset windres's own argument
splitter) every resource script of the Win64 build compiles to the same
object, and the stored form to the same stream; a path with a character
CMake cannot take (a double quote, a # and the like) stops every command at
once, naming it, before anything is built.

Clones the committed state of this checkout (git clone). In the first
folder it builds what scripts/build.sh builds, with build.sh itself: first
what a run or a release builds (--for-run), after which the host build
installs whole (its man page too), then everything. In the other shapes it
builds formc and the Win64 parts that hold resource scripts. Compares the
program file with this checkout's own build when there is one.
Run with python3 tests/scripts/test_checkout_path.py.
"""

import os
import shlex
import shutil
import subprocess
import tempfile
import time
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
FOLDER = "a b'c \u00e9"  # a space, a single quote, a letter beyond ASCII
# Folders whose paths the build must take: each is a different way the
# path once broke, or could break, a command that splits or quotes it.
SHAPES = [
    "q'x y",                     # a quote, then a space
    "d$x (1) & [y] !z",          # the shell's own characters
    "`b` ~ * ? % = {c} @ ^ +",   # more of them
    "L'" + "x" * 60 + " (1)",    # a length at which windres read past its buffer
]


def clone(into):
    subprocess.run(["git", "clone", "--quiet", ROOT, into], check=True)
    return into


def run(cmd, cwd, timeout):
    return subprocess.run(cmd, cwd=cwd, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT, text=True, timeout=timeout)


class CheckoutPath(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="checkout-path-test-")
        self.addCleanup(shutil.rmtree, self.tmp, ignore_errors=True)

    def test_spaces_quotes_and_other_letters(self):
        repo = clone(os.path.join(self.tmp, FOLDER, "repo"))
        steps = [
            # What run.sh and release.sh build, then install from it.
            ["scripts/build.sh", "--for-run"],
            ["cmake", "--install", "build/host", "--prefix", os.path.join(self.tmp, FOLDER, "installed")],
            # Every target, as scripts/build.sh builds them.
            ["scripts/build.sh"],
            ["ctest", "--preset", "win64", "-R", "^program_file$"],
        ]
        for step in steps:
            with self.subTest(" ".join(step)):
                done = run(step, repo, 900)
                self.assertEqual(done.returncode, 0, done.stdout[-3000:])
        self.assertTrue(os.path.isfile(os.path.join(self.tmp, FOLDER, "installed", "share", "man", "man1", "formc.1")))
        program = os.path.join(repo, "build", "win64", "app", "win64_test.exe")
        # formc from there, on files there: the program's form back to text
        # and compiled again gives the stream the build made.
        formc = os.path.join(repo, "build", "host", "tools", "formc", "formc")
        dumped = os.path.join(repo, "build", "dumped \u00e9'.form")
        again = os.path.join(repo, "build", "again.bin")
        for step in ([formc, "dump", program, "-o", dumped], [formc, dumped, "--stream", again]):
            done = run(step, repo, 60)
            self.assertEqual(done.returncode, 0, done.stdout)
        with open(again, "rb") as a, open(os.path.join(repo, "build", "win64", "app", "unit1", "unit1_form.bin"),
                                          "rb") as b:
            self.assertEqual(a.read(), b.read())
        ours = os.path.join(ROOT, "build", "win64", "app", "win64_test.exe")
        if os.path.isfile(ours):
            with open(ours, "rb") as a, open(program, "rb") as b:
                self.assertTrue(a.read() == b.read(), "the program file differs from this checkout's")

    def test_resource_scripts_and_forms_in_folders_of_every_shape(self):
        reference = os.path.join(self.tmp, "reference", "repo")
        objects = {}
        for shape in [None] + SHAPES:
            with self.subTest(shape=shape):
                repo = clone(os.path.join(self.tmp, shape, "repo")) if shape else clone(reference)
                for step in (["cmake", "--preset", "host"],
                             ["cmake", "--build", "--preset", "host", "--target", "formc"],
                             ["cmake", "--preset", "win64"]):
                    done = run(step, repo, 900)
                    self.assertEqual(done.returncode, 0, done.stdout[-3000:])
                build = os.path.join(repo, "build", "win64")
                listed = run(["ninja", "-t", "targets", "all"], build, 60).stdout
                wanted = sorted({line.split(":")[0] for line in listed.splitlines()
                                 if line.split(":")[0].endswith(".rc.res")})
                wanted.append("app/unit1/unit1_form.bin")
                self.assertGreaterEqual(len(wanted), 4, listed[-2000:])
                done = run(["ninja"] + wanted, build, 900)
                self.assertEqual(done.returncode, 0, done.stdout[-3000:])
                for name in wanted:
                    with open(os.path.join(build, name), "rb") as f:
                        made = f.read()
                    if shape is None:
                        objects[name] = made
                    else:
                        self.assertTrue(made == objects[name], f"{name} differs from the one built at a plain path")
                if shape is None:
                    self.check_rule_at_every_length(build, objects["app/CMakeFiles/win64_test.dir/win64_test.rc.res"])

    def check_rule_at_every_length(self, build, expected):
        """The build's own resource rule, run as Ninja runs it, on the
        program's resource script in folders of every length from 1 to 160
        characters holding a quote and a space: windres's splitter once read
        past its buffer at some of them."""
        rules = open(os.path.join(build, "CMakeFiles", "rules.ninja")).read()
        command = next(line.split("command = ", 1)[1] for block in rules.split("\nrule ")
                       if block.startswith("RC_COMPILER__win64_test") for line in block.splitlines()
                       if line.strip().startswith("command = "))
        app = os.path.join(ROOT, "app")
        for length in range(1, 161):
            folder = os.path.join(self.tmp, "L'" + "x" * length + " (1)")
            os.makedirs(folder)
            for name in ("win64_test.rc", "win64_test.manifest"):
                shutil.copy(os.path.join(app, name), folder)
            out = "rule-%d.res" % length
            line = (command.replace("$in", shlex.quote(os.path.join(folder, "win64_test.rc")))
                    .replace("$out", out).replace("$$", "$"))
            with self.subTest(length=length):
                done = run(["/bin/sh", "-c", line], build, 60)
                self.assertEqual(done.returncode, 0, done.stdout[-2000:])
                with open(os.path.join(build, out), "rb") as f:
                    self.assertTrue(f.read() == expected, "a different object")
            shutil.rmtree(folder)

    def test_a_character_cmake_cannot_take_stops_every_command_at_once(self):
        # One clone, moved from one such folder to the next.
        repo = clone(os.path.join(self.tmp, "first", "repo"))
        for character, named in (('"', "'\"'"), (";", "';'"), ("\\", "'\\'"), ("|", "'|'"), ("#", "'#'"),
                                 ("\n", "a line break")):
            folder = os.path.join(self.tmp, "x%sy" % character)
            os.makedirs(folder)
            moved = os.path.join(folder, "repo")
            os.rename(repo, moved)
            repo = moved
            for command in ("setup.sh", "build.sh", "run.sh", "test.sh"):
                with self.subTest(character=character, command=command):
                    start = time.monotonic()
                    done = run([os.path.join(repo, "scripts", command)], repo, 60)
                    self.assertEqual(done.returncode, 1, done.stdout)
                    self.assertLess(time.monotonic() - start, 10, "it did not stop at once")
                    self.assertIn("the checkout's path holds %s, which CMake cannot take" % named, done.stdout)
                    self.assertFalse(os.path.exists(os.path.join(repo, "build")), "it began to build")


if __name__ == "__main__":
    unittest.main(verbosity=2)
