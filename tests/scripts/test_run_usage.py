"""run.sh --help says what a run does and builds nothing; a word it does not
know is refused with the usage, building nothing either; so is, on a
desktop, a WINEPREFIX it could not use, named in one line."""

import os
import shutil
import subprocess
import tempfile
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


class RunUsage(unittest.TestCase):

    def setUp(self):
        # A clone of its own: nothing built there yet, so anything built shows.
        tmp = tempfile.mkdtemp(prefix="run-usage-test-")
        self.addCleanup(shutil.rmtree, tmp, ignore_errors=True)
        self.repo = os.path.join(tmp, "repo")
        subprocess.run(["git", "clone", "--quiet", ROOT, self.repo], check=True)

    def test_help_and_a_wrong_word_build_nothing(self):
        cases = [(["--help"], 0, "stdout"), (["-h"], 0, "stdout"), (["--bogus"], 2, "stderr")]
        for args, status, stream in cases:
            with self.subTest(args=args):
                done = subprocess.run([os.path.join(self.repo, "scripts", "run.sh"), *args], cwd=self.repo,
                                      stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=60)
                self.assertEqual(done.returncode, status, done.stdout + done.stderr)
                self.assertIn("usage: scripts/run.sh [--help]", getattr(done, stream))
                self.assertFalse(os.path.exists(os.path.join(self.repo, "build")), "it began to build")

    def test_a_wine_prefix_it_cannot_use_is_named_before_any_build(self):
        a_file = os.path.join(self.repo, "a-file")
        with open(a_file, "w") as f:
            f.write("not a folder")
        cases = [
            (a_file, "is a file, not a folder"),
            (os.path.join(a_file, "prefix"), "cannot be made: %s is a file, not a folder" % a_file),
            ("/proc/no-prefix", "cannot be made: /proc is a folder this user cannot write in"),
            ("build/prefix", "is not an absolute path"),
        ]
        for prefix, fragment in cases:
            with self.subTest(prefix=prefix):
                done = subprocess.run([os.path.join(self.repo, "scripts", "run.sh")], cwd=self.repo,
                                      env=dict(os.environ, DISPLAY=":99", WINEPREFIX=prefix),
                                      stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=60)
                self.assertEqual(done.returncode, 1, done.stdout + done.stderr)
                self.assertEqual(done.stdout, "")
                self.assertEqual(done.stderr.count("\n"), 1, done.stderr)
                self.assertTrue(done.stderr.startswith("run: WINEPREFIX "), done.stderr)
                self.assertIn(fragment, done.stderr)
                self.assertFalse(os.path.exists(os.path.join(self.repo, "build")), "it began to build")


if __name__ == "__main__":
    unittest.main(verbosity=2)
