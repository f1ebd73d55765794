"""The library as a package: the host and Win64 builds installed into one
prefix, and a second program (hello/: its own form, a window with a button
and a label) built against that prefix alone, run under Wine and pressed.

Run by ctest in the win64 build, which names the two builds, the probe and
a folder for the artifacts in the environment: PACKAGE_HOST_BUILD,
PACKAGE_WIN64_BUILD, E2E_PROBE, E2E_ARTIFACTS."""

import os
import re
import shutil
import subprocess
import tempfile
import unittest

from winedesk.session import HTCLOSE, Session

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE_ROOT = os.path.dirname(os.path.dirname(HERE))
HOST_BUILD = os.environ.get("PACKAGE_HOST_BUILD", "")
WIN64_BUILD = os.environ.get("PACKAGE_WIN64_BUILD", "")

work = None  # the prefix, the copied sources and their build, removed at the end


def run(*cmd):
    """Runs a command; its output becomes the failure's message."""
    done = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, timeout=600)
    if done.returncode != 0:
        raise AssertionError("%s failed (status %d):\n%s" % (" ".join(cmd), done.returncode, done.stdout[-4000:]))
    return done.stdout


def read_text(path):
    with open(path, encoding="utf-8") as f:
        return f.read()


def setUpModule():
    global work
    for build in (HOST_BUILD, WIN64_BUILD):
        if not os.path.isfile(os.path.join(build, "CMakeCache.txt")):
            raise RuntimeError("set PACKAGE_HOST_BUILD and PACKAGE_WIN64_BUILD to the two build folders")
    work = tempfile.mkdtemp(prefix="package-test-")
    unittest.addModuleCleanup(shutil.rmtree, work, ignore_errors=True)
    prefix = os.path.join(work, "prefix")
    for build in (HOST_BUILD, WIN64_BUILD):
        run("cmake", "--install", build, "--prefix", prefix)
    # The program's sources away from the checkout, so that nothing but the
    # prefix can be found from them.
    shutil.copytree(os.path.join(HERE, "hello"), os.path.join(work, "hello"))
    run("cmake", "-S", os.path.join(work, "hello"), "-B", os.path.join(work, "hello-build"), "-G", "Ninja",
        "-DCMAKE_BUILD_TYPE=MinSizeRel", "-DCMAKE_EXPORT_COMPILE_COMMANDS=ON", "-DCMAKE_PREFIX_PATH=" + prefix,
        "-DCMAKE_TOOLCHAIN_FILE=" + os.path.join(prefix, "lib", "cmake", "win64_test", "mingw-w64-x86_64.cmake"))
    run("cmake", "--build", os.path.join(work, "hello-build"))


class Installed(unittest.TestCase):

    def test_the_prefix_holds_the_library_formc_and_the_package(self):
        prefix = os.path.join(work, "prefix")
        for path in ("bin/formc", "share/man/man1/formc.1", "include/gui/core/form.h",
                     "include/gui/core/stream/value.h", "lib/libgui_core.a", "lib/libgui_stream.a",
                     "lib/libgui_win32.a", "lib/cmake/win64_test/win64_testConfig.cmake",
                     "lib/cmake/win64_test/win64_testConfigVersion.cmake", "lib/cmake/win64_test/CompileForm.cmake",
                     "lib/cmake/win64_test/win64_test-tools.cmake", "lib/cmake/win64_test/win64_test-library.cmake"):
            with self.subTest(path=path):
                self.assertTrue(os.path.isfile(os.path.join(prefix, path)), "not installed: " + path)
        # A program includes the core's headers alone: no Windows header reaches it.
        headers = [os.path.relpath(os.path.join(folder, name), prefix)
                   for folder, _, names in os.walk(os.path.join(prefix, "include")) for name in names]
        self.assertFalse([h for h in headers if "backends" in h or not h.endswith(".h")], headers)

    def test_formc_says_the_package_version_and_its_man_page_its_options(self):
        prefix = os.path.join(work, "prefix")
        version_file = read_text(os.path.join(prefix, "lib/cmake/win64_test/win64_testConfigVersion.cmake"))
        version = re.search(r'set\(PACKAGE_VERSION "([^"]+)"\)', version_file).group(1)
        self.assertEqual(run(os.path.join(prefix, "bin", "formc"), "--version").split(), ["formc", version])
        man = read_text(os.path.join(prefix, "share/man/man1/formc.1"))
        for part in (".SH NAME", ".SH SYNOPSIS", "\\-\\-stream", "\\-\\-check", "\\-\\-version"):
            with self.subTest(part=part):
                self.assertIn(part, man)

    def test_the_program_is_built_from_the_prefix_alone(self):
        # Neither the checkout nor its builds are named in how it was built.
        build = os.path.join(work, "hello-build")
        for name in ("build.ninja", "compile_commands.json", "CMakeCache.txt"):
            text = read_text(os.path.join(build, name))
            for place in (SOURCE_ROOT, os.path.realpath(SOURCE_ROOT)):
                with self.subTest(file=name, place=place):
                    self.assertNotIn(place, text)


    def test_a_prefix_missing_the_library_says_which_build_to_install(self):
        # The host build alone, as a person who forgot the other would have it.
        prefix = os.path.join(work, "host-only")
        run("cmake", "--install", HOST_BUILD, "--prefix", prefix)
        configured = subprocess.run(
            ["cmake", "-S", os.path.join(work, "hello"), "-B", os.path.join(work, "host-only-build"), "-G", "Ninja",
             "-DCMAKE_PREFIX_PATH=" + prefix,
             "-DCMAKE_TOOLCHAIN_FILE=" + os.path.join(prefix, "lib", "cmake", "win64_test", "mingw-w64-x86_64.cmake")],
            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, timeout=600)
        self.assertNotEqual(configured.returncode, 0, configured.stdout)
        self.assertIn("install the win64 build there too", " ".join(configured.stdout.split()))


class Running(unittest.TestCase):

    def test_pressing_the_button_changes_the_label(self):
        program = os.path.join(work, "hello-build", "hello.exe")
        session = Session("package", program)
        self.addCleanup(session.stop)
        session.start()
        session.launch()
        self.assertEqual(label_text(session.inspect()), "Not greeted yet")
        for presses in (1, 2):
            session.click(session.child_centre(session.inspect(), "Button"))
            wanted = "Hello, world (%d)" % presses
            session.wait_until("the label to read %r" % wanted, lambda info: label_text(info) == wanted,
                               command="inspect")
        session.click(session.nc_point(HTCLOSE))
        self.assertEqual(session.wait_exit(), 0)


def label_text(info):
    return next(child["text"] for child in info["children"] if child["class"].lower() == "static")


if __name__ == "__main__":
    unittest.main()
