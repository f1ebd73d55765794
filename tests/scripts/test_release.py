"""The release: one version everywhere, an archive that is the same bytes
each time, holding the build's program file, checked by its SHA256SUMS, and
no tracked file changed by making it."""

import hashlib
import os
import re
import shutil
import subprocess
import tempfile
import time
import unittest
import zipfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
PROGRAM = os.path.join(ROOT, "build", "win64", "app", "win64_test.exe")
FORMC_EXE = os.path.join(ROOT, "build", "win64", "tools", "formc", "formc.exe")


def project_version():
    with open(os.path.join(ROOT, "CMakeLists.txt"), encoding="utf-8") as f:
        found = re.search(r"^project\(win64_test VERSION (\d+\.\d+\.\d+)\b", f.read(), re.MULTILINE)
    if not found:
        raise AssertionError("CMakeLists.txt's project() names no version")
    return found.group(1)


def git_status():
    return subprocess.run(["git", "status", "--porcelain"], cwd=ROOT, capture_output=True, text=True,
                          check=True).stdout


class Release(unittest.TestCase):

    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="release-test-")
        self.addCleanup(shutil.rmtree, self.tmp, ignore_errors=True)

    def release(self, folder, cwd=ROOT, **env):
        done = subprocess.run([os.path.join(ROOT, "scripts", "release.sh"), "--output", folder], cwd=cwd,
                              env=dict(os.environ, **env), stdin=subprocess.DEVNULL, capture_output=True, text=True,
                              timeout=1800)
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)

    def test_two_releases_are_the_same_checked_bytes_and_change_no_tracked_file(self):
        version = project_version()
        name = "win64_test-%s.zip" % version
        before = git_status()
        first, second = os.path.join(self.tmp, "first"), os.path.join(self.tmp, "second")
        self.release(first)
        # Later (a zip file's clock ticks every 2 s), in another time zone,
        # with another umask, named from another folder: none of it may
        # reach the bytes, and the folder is the caller's.
        time.sleep(2.5)
        old_mask = os.umask(0o077)
        try:
            self.release("second", cwd=self.tmp, TZ="Asia/Tokyo")
        finally:
            os.umask(old_mask)
        for made in (os.path.join(second, name), os.path.join(second, "SHA256SUMS")):
            self.assertEqual(os.stat(made).st_mode & 0o777, 0o644, made)
        self.assertEqual(git_status(), before, "the release changed what git sees")
        self.assertEqual(sorted(os.listdir(first)), sorted([name, "SHA256SUMS"]))
        with open(os.path.join(first, name), "rb") as a, open(os.path.join(second, name), "rb") as b:
            self.assertTrue(a.read() == b.read(), "two releases of one commit differ")

        check = subprocess.run(["sha256sum", "-c", "SHA256SUMS"], cwd=first, capture_output=True, text=True)
        self.assertEqual(check.returncode, 0, check.stdout + check.stderr)
        self.assertEqual(check.stdout, "%s: OK\n" % name)

        with zipfile.ZipFile(os.path.join(first, name)) as z:
            self.assertEqual(z.namelist(), ["LICENSE", "README.txt", "formc.exe", "win64_test.exe"])
            with open(os.path.join(ROOT, "LICENSE"), "rb") as f:
                self.assertEqual(z.read("LICENSE"), f.read(), "the archive's licence is not the checkout's")
            with open(PROGRAM, "rb") as f:
                built = f.read()
            packed = z.read("win64_test.exe")
            self.assertEqual(hashlib.sha256(packed).hexdigest(), hashlib.sha256(built).hexdigest(),
                             "the program file is not the build's")
            self.assertIn(version, z.read("README.txt").decode())
            self.assertIn("formc.exe", z.read("README.txt").decode())
            with open(FORMC_EXE, "rb") as f:
                self.assertEqual(z.read("formc.exe"), f.read(), "formc.exe is not the build's")

    def test_a_wrong_command_line_or_output_folder_is_named_before_any_build(self):
        # A clone of its own: nothing built there yet, so anything built shows.
        repo = os.path.join(self.tmp, "repo")
        subprocess.run(["git", "clone", "--quiet", ROOT, repo], check=True)
        a_file = os.path.join(self.tmp, "a-file")
        with open(a_file, "w") as f:
            f.write("not a folder")
        cases = [
            (["--bogus"], 2, "release: unknown option --bogus"),
            (["--output"], 2, "release: --output takes a folder"),
            (["--output", "a", "--output", "b"], 2, "release: --output is given twice"),
            (["--output", a_file], 1, "release: --output %s is a file, not a folder" % a_file),
            (["--output", os.path.join(a_file, "dist")], 1, "cannot be made: %s is a file, not a folder" % a_file),
            (["--output", "/proc/dist"], 1, "cannot be made: /proc is a folder this user cannot write in"),
        ]
        for args, status, fragment in cases:
            with self.subTest(args=args):
                done = subprocess.run([os.path.join(repo, "scripts", "release.sh"), *args], cwd=self.tmp,
                                      stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=60)
                self.assertEqual(done.returncode, status, done.stdout + done.stderr)
                self.assertEqual(done.stdout, "")
                self.assertEqual(done.stderr.count("\n"), 1, done.stderr)
                self.assertTrue(done.stderr.startswith(fragment) or fragment in done.stderr, done.stderr)
                self.assertFalse(os.path.exists(os.path.join(repo, "build")), "it began to build")

    def test_the_archive_writer_names_a_fault_in_one_line(self):
        a_file = os.path.join(self.tmp, "a-file")
        with open(a_file, "w") as f:
            f.write("not a folder")
        done = self.write_archive(os.path.join(a_file, "dist"))
        self.assertEqual(done.returncode, 1, done.stdout + done.stderr)
        self.assertEqual(done.stderr.count("\n"), 1, done.stderr)
        self.assertTrue(done.stderr.startswith("release: cannot write the release: "), done.stderr)
        self.assertNotIn("Traceback", done.stderr)

    def write_archive(self, folder):
        program = os.path.join(self.tmp, "program.exe")
        with open(program, "wb") as f:
            f.write(b"MZ")
        return subprocess.run(["/usr/bin/python3", os.path.join(ROOT, "scripts", "release_archive.py"), "--version",
                               "1.0.0", "--time", "0", "--program", program, "--license",
                               os.path.join(ROOT, "LICENSE"), "--output", folder], capture_output=True, text=True,
                              timeout=60)

    def test_the_folders_other_sums_are_kept(self):
        older = "%s  win64_test-0.9.0.zip" % ("a" * 64)
        other = "%s *other-tool.tar.gz" % ("b" * 64)
        escaped = "\\%s  odd\\nname" % ("c" * 64)
        stale = "%s  win64_test-1.0.0.zip" % ("d" * 64)
        # (what the folder's SHA256SUMS held, what it holds after: None for the new line)
        cases = [
            ("none", None, [None]),
            ("others, no line break at the end", older + "\n" + other, [older, other, None]),
            ("the same name's old line, in its place", older + "\n" + stale + "\n" + escaped + "\n\n",
             [older, None, escaped, ""]),
        ]
        for what, held, wanted in cases:
            with self.subTest(what):
                folder = tempfile.mkdtemp(dir=self.tmp)
                if held is not None:
                    with open(os.path.join(folder, "SHA256SUMS"), "w") as f:
                        f.write(held)
                done = self.write_archive(folder)
                self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
                with open(os.path.join(folder, "win64_test-1.0.0.zip"), "rb") as f:
                    ours = "%s  win64_test-1.0.0.zip" % hashlib.sha256(f.read()).hexdigest()
                with open(os.path.join(folder, "SHA256SUMS")) as f:
                    self.assertEqual(f.read(), "".join("%s\n" % (ours if line is None else line) for line in wanted))
                self.assertEqual(sorted(os.listdir(folder)), ["SHA256SUMS", "win64_test-1.0.0.zip"])

    def test_sums_that_cannot_be_read_leave_the_folder_as_it_was(self):
        folder = os.path.join(self.tmp, "dist")
        os.makedirs(os.path.join(folder, "SHA256SUMS"))
        done = self.write_archive(folder)
        self.assertEqual(done.returncode, 1, done.stdout + done.stderr)
        self.assertTrue(done.stderr.startswith("release: cannot write the release: "), done.stderr)
        self.assertEqual(os.listdir(folder), ["SHA256SUMS"])

    def test_the_release_folder_of_the_checkout_is_out_of_git(self):
        # scripts/release.sh writes to dist/ when no folder is given.
        for path in ("dist/win64_test-%s.zip" % project_version(), "dist/SHA256SUMS"):
            ignored = subprocess.run(["git", "check-ignore", "-q", path], cwd=ROOT)
            self.assertEqual(ignored.returncode, 0, "%s is not ignored by git" % path)

    def test_the_changelog_leads_with_the_version(self):
        with open(os.path.join(ROOT, "CHANGELOG.md"), encoding="utf-8") as f:
            first_entry = next(line for line in f if line.startswith("## "))
        self.assertTrue(first_entry.startswith("## %s " % project_version()) or
                        first_entry.strip() == "## %s" % project_version(), first_entry)


if __name__ == "__main__":
    unittest.main(verbosity=2)
