"""Every command (scripts/*.sh) prints its usage on --help and changes
nothing; a word it does not know is refused in one line with the usage,
status 2, building nothing either; a checkout the user cannot write in is
named in one line before anything starts; the lint stages of the shell
and Python scripts find a fault planted in any of them; run.sh says what a
run does; so is, on a
desktop, a WINEPREFIX it could not use or that is not Wine's to fill (a
person's folder holding other things, the root, the home folder), named in
one line, by the program's starter too."""

import os
import re
import shutil
import subprocess
import tempfile
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def git_status(repo):
    return subprocess.run(["git", "status", "--porcelain", "--ignored"], cwd=repo, capture_output=True, text=True,
                          check=True).stdout


class RunUsage(unittest.TestCase):

    def setUp(self):
        # A clone of its own: nothing built there yet, so anything built shows.
        tmp = tempfile.mkdtemp(prefix="run-usage-test-")
        self.addCleanup(shutil.rmtree, tmp, ignore_errors=True)
        self.repo = os.path.join(tmp, "repo")
        subprocess.run(["git", "clone", "--quiet", ROOT, self.repo], check=True)

    def commands(self):
        """(the command, its word, whether it takes a plain argument): those in
        scripts/ (not the files they source) and the others the README names."""
        scripts = os.path.join(self.repo, "scripts")
        named = [("scripts/" + name, name[:-3], False) for name in sorted(os.listdir(scripts))
                 if name.endswith(".sh") and os.access(os.path.join(scripts, name), os.X_OK)]
        return named + [("tests/fuzz/run.sh", "fuzz", False), ("tests/e2e/run.sh", "e2e", True),
                        ("tests/win32_backend/run_with_wine.sh", "run_with_wine", True),
                        ("bench/toolchain_sizes.sh", "toolchain_sizes", False)]

    def test_help_and_a_wrong_word_build_nothing(self):
        # Every command: its usage on --help, one line and status 2 for a word it does not know.
        cases = [(["--help"], 0), (["-h"], 0), (["--bogus"], 2), (["--help", "--bogus"], 2), (["extra"], 2)]
        self.assertIn("scripts/test.sh", [command for command, *_ in self.commands()])
        for command, word, takes_arguments in self.commands():
            usage = "usage: %s " % command
            for args, status in cases:
                if takes_arguments and args not in (["--help"], ["-h"], ["--bogus"]):
                    continue  # only its first word may be an option: the rest are its own
                with self.subTest(command=command, args=args):
                    done = subprocess.run([os.path.join(self.repo, command), *args], cwd=self.repo,
                                          stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=60)
                    self.assertEqual(done.returncode, status, done.stdout + done.stderr)
                    if status == 0:
                        self.assertTrue(done.stdout.startswith(usage), done.stdout)
                        self.assertEqual(done.stderr, "")
                    else:
                        self.assertEqual(done.stdout, "")
                        self.assertEqual(done.stderr.count("\n"), 1, done.stderr)
                        wrong = "unknown option --bogus" if "--bogus" in args else "unexpected argument extra"
                        self.assertRegex(done.stderr, r"^%s: %s \(%s" % (word, wrong, re.escape(usage)))
                    self.assertFalse(os.path.exists(os.path.join(self.repo, "build")), "it began to build")
                    self.assertEqual(git_status(self.repo), "", "it changed the checkout")

    def test_a_read_only_checkout_is_named_before_anything_starts(self):
        # A checkout this user cannot write in: root's, run as nobody (root
        # writes anywhere), else made read-only.
        as_user = []
        if os.getuid() == 0:
            as_user = ["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", "--"]
            for folder in (os.path.dirname(self.repo), self.repo):
                os.chmod(folder, 0o755)
        else:
            subprocess.run(["chmod", "-R", "a-w", self.repo], check=True)
            self.addCleanup(subprocess.run, ["chmod", "-R", "u+w", self.repo])
        for command, word in (("build.sh", "build"), ("run.sh", "run"), ("test.sh", "test"),
                              ("release.sh", "release"), ("test-tidy.sh", "test-tidy"),
                              ("test-clang.sh", "test-clang"), ("test-sanitizers.sh", "test-sanitizers")):
            with self.subTest(command=command):
                done = subprocess.run([*as_user, os.path.join(self.repo, "scripts", command)], cwd="/",
                                      stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=60)
                self.assertEqual(done.returncode, 1, done.stdout + done.stderr)
                self.assertEqual(done.stdout, "")
                self.assertEqual(done.stderr, "%s: the checkout %s is read-only for this user: nothing can be built "
                                 "or logged in its build/ folder; clone it to a folder you can write in\n"
                                 % (word, self.repo))
                self.assertFalse(os.path.exists(os.path.join(self.repo, "build")), "it began to build")

    def test_the_script_lint_stages_find_a_fault_in_any_script(self):
        # (the stage, a file added to the clone, what it holds, the finding named)
        cases = [
            ("test-shellcheck.sh", "tools/start.sh", "#!/bin/sh\ncd build\n", "[SC2164]"),
            ("test-shellcheck.sh", "tools/start", "#!/usr/bin/env bash\necho $1\n", "[SC2086]"),
            ("test-pyflakes.sh", "tests/helper.py", "import os\n", "'os' imported but unused"),
            ("test-pyflakes.sh", "tools/check", "#!/usr/bin/env python3\nprint(name)\n", "undefined name 'name'"),
        ]
        for stage in sorted({stage for stage, *_ in cases}):
            with self.subTest(stage=stage, clean=True):
                done = self.run_stage(stage)
                self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        for stage, name, text, finding in cases:
            with self.subTest(stage=stage, file=name):
                path = os.path.join(self.repo, name)
                os.makedirs(os.path.dirname(path), exist_ok=True)
                with open(path, "w") as f:
                    f.write(text)
                subprocess.run(["git", "add", name], cwd=self.repo, check=True)
                done = self.run_stage(stage)
                self.assertEqual(done.returncode, 1, done.stdout + done.stderr)
                self.assertIn(name + ":", done.stdout + done.stderr)
                self.assertIn(finding, done.stdout + done.stderr)
                subprocess.run(["git", "rm", "-q", "-f", name], cwd=self.repo, check=True)

    def run_stage(self, stage):
        return subprocess.run([os.path.join(self.repo, "scripts", stage)], cwd=self.repo, stdin=subprocess.DEVNULL,
                              capture_output=True, text=True, timeout=120)

    def test_a_wine_prefix_it_cannot_use_is_named_before_any_build(self):
        a_file = os.path.join(self.repo, "a-file")
        with open(a_file, "w") as f:
            f.write("not a folder")
        own = os.path.join(self.repo, "own")
        os.makedirs(os.path.join(own, "Documents"))
        with open(os.path.join(own, "notes.txt"), "w") as f:
            f.write("a person's notes")
        home = tempfile.mkdtemp(dir=self.repo)
        not_a_prefix = "not a Wine prefix (no system.reg and drive_c)"
        cases = [
            (a_file, "is a file, not a folder"),
            (own, "%s is a folder holding other things, %s" % (own, not_a_prefix)),
            ("/", "/ is the root folder, %s" % not_a_prefix),
            (home, "%s is the home folder, %s" % (home, not_a_prefix)),
            (os.path.join(a_file, "prefix"), "cannot be made: %s is a file, not a folder" % a_file),
            ("/proc/no-prefix", "cannot be made: /proc is a folder this user cannot write in"),
            ("build/prefix", "is not an absolute path"),
        ]
        for prefix, fragment in cases:
            with self.subTest(prefix=prefix):
                env = dict(os.environ, DISPLAY=":99", WINEPREFIX=prefix, HOME=home)
                done = subprocess.run([os.path.join(self.repo, "scripts", "run.sh")], cwd=self.repo, env=env,
                                      stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=60)
                self.assertEqual(done.returncode, 1, done.stdout + done.stderr)
                self.assertEqual(done.stdout, "")
                self.assertEqual(done.stderr.count("\n"), 1, done.stderr)
                self.assertTrue(done.stderr.startswith("run: WINEPREFIX "), done.stderr)
                self.assertIn(fragment, done.stderr)
                self.assertFalse(os.path.exists(os.path.join(self.repo, "build")), "it began to build")
                # The program's starter, run by itself, refuses it alike.
                started = self.check_prefix_as_the_starter(env)
                self.assertEqual((started.returncode, started.stderr), (1, done.stderr))
        self.assertEqual(sorted(os.listdir(own)), ["Documents", "notes.txt"])

    def check_prefix_as_the_starter(self, env):
        return subprocess.run(["/usr/bin/python3", "-c", "import sys, run_program; "
                               "sys.exit(run_program.OnDesktop().check_prefix())"],
                              cwd=os.path.join(self.repo, "scripts"), env=dict(env, PYTHONDONTWRITEBYTECODE="1"),
                              stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=60)

    def test_a_wine_prefix_an_empty_folder_or_a_new_one_is_taken(self):
        prefix = os.path.join(self.repo, "prefix")
        os.makedirs(os.path.join(prefix, "drive_c"))
        open(os.path.join(prefix, "system.reg"), "w").close()
        half_made = os.path.join(self.repo, "half-made")
        os.makedirs(os.path.join(half_made, "drive_c"))
        open(os.path.join(half_made, ".winedesk-making"), "w").close()
        empty = tempfile.mkdtemp(dir=self.repo)
        for path in (prefix, half_made, empty, os.path.join(self.repo, "new", "prefix")):
            with self.subTest(path=path):
                done = self.check_prefix_as_the_starter(dict(os.environ, WINEPREFIX=path))
                self.assertEqual((done.returncode, done.stderr), (0, ""))


if __name__ == "__main__":
    unittest.main(verbosity=2)
