"""run.sh --help says what a run does and builds nothing; a word it does not
know is refused with the usage, building nothing either."""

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


if __name__ == "__main__":
    unittest.main(verbosity=2)
