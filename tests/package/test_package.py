"""The library as a package: the host and Win64 builds installed into one
prefix, and a second program (hello/: a window with two buttons and a
label, and a second window) built against that prefix alone, as the README
builds it, run under Wine and pressed (the prefix's name holding [ ] * ?); the same forms in a static library;
mistakes against the classes stopping the build at the form's place; the
licence in the checkout, the prefix and the release archive.

Run by ctest in the win64 build, which names the two builds, the probe and
a folder for the artifacts in the environment: PACKAGE_HOST_BUILD,
PACKAGE_WIN64_BUILD, E2E_PROBE, E2E_ARTIFACTS."""

import os
import re
import shutil
import subprocess
import tempfile
import unittest
import zipfile

from winedesk.session import HTCLOSE, Session

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE_ROOT = os.path.dirname(os.path.dirname(HERE))
HOST_BUILD = os.environ.get("PACKAGE_HOST_BUILD", "")
WIN64_BUILD = os.environ.get("PACKAGE_WIN64_BUILD", "")

work = None  # the prefix, the copied sources and their build, removed at the end
# The prefix's name holds what a glob takes as a pattern, as a person's
# folder may: the package's files must be found there all the same.
PREFIX = "prefix [1]*?"


def run(*cmd):
    """Runs a command; its output becomes the failure's message."""
    done = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, timeout=600)
    if done.returncode != 0:
        raise AssertionError("%s failed (status %d):\n%s" % (" ".join(cmd), done.returncode, done.stdout[-4000:]))
    return done.stdout


def read_text(path):
    with open(path, encoding="utf-8") as f:
        return f.read()


def configure(source, build, *options, toolchain=True):
    """Configures as the README says: no build type, the prefix and the toolchain file."""
    prefix = os.path.join(work, PREFIX)
    cmd = ["cmake", "-S", source, "-B", build, "-G", "Ninja", "-DCMAKE_EXPORT_COMPILE_COMMANDS=ON",
           "-DCMAKE_PREFIX_PATH=" + prefix]
    if toolchain:
        cmd.append("-DCMAKE_TOOLCHAIN_FILE=" + os.path.join(prefix, "lib", "cmake", "win64_test",
                                                            "mingw-w64-x86_64.cmake"))
    return subprocess.run(cmd + list(options), stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                          timeout=600)


def copy_hello(name, cmake_lists=None):
    """The example's sources in a folder of their own, with another CMakeLists if given."""
    folder = os.path.join(work, name)
    shutil.copytree(os.path.join(HERE, "hello"), folder)
    if cmake_lists is not None:
        with open(os.path.join(folder, "CMakeLists.txt"), "w", encoding="utf-8") as f:
            f.write(cmake_lists)
    return folder


# The same classes and forms in a static library that the program links.
STATIC_LIBRARY_LISTS = """cmake_minimum_required(VERSION 3.25)
project(hello LANGUAGES CXX)
set(CMAKE_CXX_STANDARD 20)
find_package(win64_test 1.0 REQUIRED)
add_library(hello_forms STATIC hello_window.cpp about_window.cpp)
target_link_libraries(hello_forms PUBLIC win64_test::gui_win32)
compile_form(hello_forms hello_window.form)
compile_form(hello_forms about_window.form)
add_executable(hello WIN32 main.cpp)
target_link_libraries(hello PRIVATE hello_forms)
"""


def setUpModule():
    global work
    for build in (HOST_BUILD, WIN64_BUILD):
        if not os.path.isfile(os.path.join(build, "CMakeCache.txt")):
            raise RuntimeError("set PACKAGE_HOST_BUILD and PACKAGE_WIN64_BUILD to the two build folders")
    work = tempfile.mkdtemp(prefix="package-test-")
    unittest.addModuleCleanup(shutil.rmtree, work, ignore_errors=True)
    prefix = os.path.join(work, PREFIX)
    for build in (HOST_BUILD, WIN64_BUILD):
        run("cmake", "--install", build, "--prefix", prefix)
    # The program's sources away from the checkout, so that nothing but the
    # prefix can be found from them.
    for name, lists in (("hello", None), ("hello-static", STATIC_LIBRARY_LISTS)):
        source = copy_hello(name, lists)
        configured = configure(source, source + "-build")
        if configured.returncode != 0:
            raise AssertionError("configuring %s failed:\n%s" % (name, configured.stdout[-4000:]))
        run("cmake", "--build", source + "-build")


class Installed(unittest.TestCase):

    def test_the_prefix_holds_the_library_formc_and_the_package(self):
        prefix = os.path.join(work, PREFIX)
        for path in ("bin/formc", "share/man/man1/formc.1", "include/gui/core/form.h",
                     "share/doc/win64_test/LICENSE", "share/doc/win64_test/your-own-program.md",
                     "share/doc/win64_test/form-language.md", "share/doc/win64_test/hello/CMakeLists.txt",
                     "share/doc/win64_test/hello/hello_window.form", "lib/cmake/win64_test/win64_test-manifest.o",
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
        prefix = os.path.join(work, PREFIX)
        version_file = read_text(os.path.join(prefix, "lib/cmake/win64_test/win64_testConfigVersion.cmake"))
        version = re.search(r'set\(PACKAGE_VERSION "([^"]+)"\)', version_file).group(1)
        self.assertEqual(run(os.path.join(prefix, "bin", "formc"), "--version").split(), ["formc", version])
        man = read_text(os.path.join(prefix, "share/man/man1/formc.1"))
        for part in (".SH NAME", ".SH SYNOPSIS", "\\-\\-stream", "\\-\\-check", "\\-\\-version", '.SH "SEE ALSO"',
                     "share/doc/win64_test/", "your-own-program.md"):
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


    def test_the_licence_is_in_the_checkout_the_prefix_and_the_release_archive(self):
        licence = read_text(os.path.join(SOURCE_ROOT, "LICENSE"))
        self.assertTrue(licence.startswith("MIT License\n"), licence[:40])
        self.assertIn("Copyright (c) 2026 the Win64 application test authors", licence)
        self.assertEqual(read_text(os.path.join(work, PREFIX, "share", "doc", "win64_test", "LICENSE")), licence)
        release = os.path.join(work, "release")
        run("/usr/bin/python3", os.path.join(SOURCE_ROOT, "scripts", "release_archive.py"), "--version", "0.0.0",
            "--time", "0", "--program", os.path.join(WIN64_BUILD, "app", "win64_test.exe"),
            "--license", os.path.join(SOURCE_ROOT, "LICENSE"), "--output", release)
        with zipfile.ZipFile(os.path.join(release, "win64_test-0.0.0.zip")) as z:
            self.assertEqual(z.read("LICENSE").decode(), licence)
        for named_in in ("README.md", "cmake/win64_testConfig.cmake.in"):
            with self.subTest(file=named_in):
                self.assertIn("MIT License", read_text(os.path.join(SOURCE_ROOT, named_in)))

    def test_the_hello_built_as_the_readme_says_is_no_larger_than_the_projects_program(self):
        hello = os.path.getsize(os.path.join(work, "hello-build", "hello.exe"))
        project = os.path.getsize(os.path.join(WIN64_BUILD, "app", "win64_test.exe"))
        print("\nprogram sizes: hello %d bytes, the project's program %d bytes" % (hello, project))
        self.assertLessEqual(hello, project)

    def test_a_package_used_wrongly_says_what_to_do(self):
        cases = [
            ("an unknown component", "find_package(win64_test COMPONENTS nonsense REQUIRED)", True,
             "no component nonsense: win64_test has gui (the library) and formc"),
            ("no Win64 toolchain", "find_package(win64_test REQUIRED)", False,
             "configure with -DCMAKE_TOOLCHAIN_FILE=" + os.path.join(work, PREFIX, "lib", "cmake", "win64_test",
                                                                     "mingw-w64-x86_64.cmake")),
            ("forms in a shared library",
             "find_package(win64_test REQUIRED)\nadd_library(forms SHARED hello_window.cpp)\n"
             "compile_form(forms hello_window.form)", True, "forms is a SHARED_LIBRARY; a form goes into the program"),
        ]
        for what, body, toolchain, wanted in cases:
            with self.subTest(what):
                source = copy_hello("wrong-" + re.sub(r"\W+", "-", what),
                                    "cmake_minimum_required(VERSION 3.25)\nproject(wrong LANGUAGES CXX)\n" + body + "\n")
                configured = configure(source, source + "-build", toolchain=toolchain)
                self.assertNotEqual(configured.returncode, 0, configured.stdout)
                self.assertIn(wanted, " ".join(configured.stdout.split()))

    def test_a_mistake_against_a_class_stops_the_build_at_the_forms_place(self):
        # (what, the form's line as written, as broken, the word at the place, the name the message gives)
        cases = [
            ("a misspelt handler", "    OnClick = BtnGreetClick", "    OnClick = BtnGreetClik", "BtnGreetClik",
             "BtnGreetClik"),
            ("an unknown property", "    Caption = 'Greet'", "    Colour = 5", "Colour", "Colour"),
            ("an unknown class", "  object BtnGreet: TButton", "  object BtnGreet: TFrobButton", "BtnGreet",
             "TFrobButton"),
            ("a field the class lacks", "  object LabelGreeting: TLabel", "  object LabelGreting: TLabel",
             "LabelGreting", "LabelGreting"),
        ]
        source = copy_hello("mistakes")
        self.assertEqual(configure(source, source + "-build").returncode, 0)
        form = os.path.join(source, "hello_window.form")
        good = read_text(form)
        for what, line, broken, at, name in cases:
            with self.subTest(what):
                self.assertEqual(good.count(line + "\n"), 1, line)
                with open(form, "w", encoding="utf-8") as f:
                    f.write(good.replace(line + "\n", broken + "\n"))
                built = subprocess.run(["cmake", "--build", source + "-build"], stdout=subprocess.PIPE,
                                       stderr=subprocess.STDOUT, text=True, timeout=600)
                self.assertNotEqual(built.returncode, 0, built.stdout)
                number = good[:good.index(line + "\n")].count("\n") + 1
                place = "%s:%d:%d: " % (form, number, broken.index(at) + 1)
                self.assertIn(place, built.stdout)
                message = built.stdout[built.stdout.index(place):].splitlines()[0]
                self.assertIn(name, message)
        with open(form, "w", encoding="utf-8") as f:
            f.write(good)
        run("cmake", "--build", source + "-build")


# A form of one button for class FORMCLASS, and the header that declares the class.
FORM = """object W: FORMCLASS
  Caption = 'x'
  object BtnGo: TButton
    OnClick = BtnGoClick
  end
  object LabelNote: TLabel
  end
end
"""
HEADER = """#pragma once
#include "gui/core/controls.h"
#include "gui/core/form.h"
class FORMCLASS : public gui::TForm {
  GUI_DECLARE_CLASS()
 public:
  gui::TButton* BtnGo = nullptr;
  gui::TLabel* LabelNote = nullptr;
  RESULT BtnGoClick(gui::TObject* sender);
};
"""
# The program of one form: its handler and an entry block that creates it.
PROGRAM = """#include "gui/core/application.h"
#include <HEADER>
FORMCLASS* W = nullptr;
RESULT FORMCLASS::BtnGoClick(gui::TObject*) { RETURN }
void Entry() {
  gui::Application->Initialize();
  gui::Application->CreateForm(W);
}
int main() { return gui::RunApplication(Entry); }
"""
TOOLCHAINS = ("mingw-w64-x86_64.cmake", "clang-mingw-w64-x86_64.cmake")


def place_of(text):
    """The text without its '@' mark, and the mark's line and column."""
    at = text.index("@")
    return text.replace("@", "", 1), text[:at].count("\n") + 1, at - text.rfind("\n", 0, at)


def write_program(folder, target, form_name, form, class_name, header_class=None, result="void"):
    """A program `target` of one form in `folder`; returns its CMake lines."""
    header_name = form_name[:-len(".form")] + ".h"
    header_class = header_class or class_name
    files = {
        form_name: form.replace("FORMCLASS", class_name),
        header_name: HEADER.replace("FORMCLASS", header_class).replace("RESULT", result),
        target + ".cpp": PROGRAM.replace("HEADER", header_name).replace("FORMCLASS", header_class)
                         .replace("RESULT", result).replace("RETURN", "" if result == "void" else "return 0;"),
    }
    for name, text in files.items():
        with open(os.path.join(folder, name), "w", encoding="utf-8") as f:
            f.write(text)
    return ("add_executable({0} WIN32 {0}.cpp)\ntarget_link_libraries({0} PRIVATE win64_test::gui_win32)\n"
            "target_include_directories({0} PRIVATE ${{CMAKE_CURRENT_SOURCE_DIR}})\n"
            "compile_form({0} [=[{1}]=])\n").format(target, form_name)


def lists(body, flags=""):
    return ("cmake_minimum_required(VERSION 3.25)\nproject(cases LANGUAGES CXX)\nset(CMAKE_CXX_STANDARD 20)\n"
            "set(CMAKE_CXX_FLAGS \"${CMAKE_CXX_FLAGS} %s\")\nfind_package(win64_test 1.0 REQUIRED)\n%s" % (flags, body))


def configure_with(source, build, toolchain):
    prefix = os.path.join(work, PREFIX)
    return subprocess.run(["cmake", "-S", source, "-B", build, "-G", "Ninja", "-DCMAKE_PREFIX_PATH=" + prefix,
                           "-DCMAKE_TOOLCHAIN_FILE=" + os.path.join(prefix, "lib", "cmake", "win64_test", toolchain)],
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, timeout=600)


class Binding(unittest.TestCase):
    """Each mistake between a form and its class stops the build once, at the
    form's place, with GCC and clang; names and folders of any shape build."""

    def test_each_binding_mistake_stops_the_build_once_at_the_forms_place(self):
        # (target, form with '@' at the place, the class the form names, the class the header declares,
        #  the handler's result, what the message says)
        cases = [
            ("wrong_signature", FORM.replace("OnClick = BtnGoClick", "OnClick = @BtnGoClick"), "TWrongSignature",
             None, "int", "void BtnGoClick(gui::TObject* sender)"),
            ("misspelt_class", FORM.replace("W: FORMCLASS", "W: @FORMCLASS"), "TMisspeltt", "TMisspelt", "void",
             "no class TMisspeltt is declared"),
            ("quoted_class", FORM.replace("W: FORMCLASS", "W: @'TQuoted Window'"), "TQuoted", None, "void",
             "the class 'TQuoted Window' is not a C++ identifier"),
            ("keyword_name", FORM.replace("object LabelNote", "object @class"), "TKeyword", None, "void",
             "the component 'class' is a C++ keyword"),
            ("unclosed_object", FORM.replace("object BtnGo", "object @BtnGo").replace(
                "    OnClick = BtnGoClick\n  end\n", "    OnClick = BtnGoClick\n"), "TUnclosed", None, "void",
             "missing 'end' for object 'BtnGo'"),
        ]
        source = os.path.join(work, "binding-mistakes")
        os.makedirs(source)
        body = ""
        wanted = []
        for target, marked, class_name, header_class, result, message in cases:
            form, line, column = place_of(marked)
            body += write_program(source, target, target + ".form", form, class_name, header_class, result)
            wanted.append((target, "%s:%d:%d: " % (os.path.join(source, target + ".form"), line, column), message))
        with open(os.path.join(source, "CMakeLists.txt"), "w", encoding="utf-8") as f:
            f.write(lists(body))
        for toolchain in TOOLCHAINS:
            build = os.path.join(work, "binding-mistakes-" + toolchain)
            configured = configure_with(source, build, toolchain)
            self.assertEqual(configured.returncode, 0, configured.stdout)
            built = subprocess.run(["cmake", "--build", build, "--", "-k", "0"], stdout=subprocess.PIPE,
                                   stderr=subprocess.STDOUT, text=True, timeout=600)
            self.assertNotEqual(built.returncode, 0, built.stdout)
            for target, place, message in wanted:
                with self.subTest(toolchain=toolchain, mistake=target):
                    said = [line for line in built.stdout.splitlines() if place in line and ": note:" not in line]
                    self.assertEqual(len(said), 1, built.stdout[-6000:])
                    self.assertIn(message, said[0])
                    # Said once: no other error of that form.
                    form = os.path.join(source, target + ".form")
                    others = [line for line in built.stdout.splitlines()
                              if "error" in line and ((target + "_form") in line or (form + ":") in line)]
                    self.assertEqual([l for l in others if place not in l], [], built.stdout[-6000:])

    def test_two_forms_for_one_class_are_stopped_naming_both(self):
        source = os.path.join(work, "two-forms")
        os.makedirs(source)
        body = write_program(source, "twin", "twin_a.form", FORM, "TTwin")
        with open(os.path.join(source, "twin_b.form"), "w", encoding="utf-8") as f:
            f.write(FORM.replace("FORMCLASS", "TTwin"))
        body += "compile_form(twin twin_b.form HEADER twin_a.h)\n"
        with open(os.path.join(source, "CMakeLists.txt"), "w", encoding="utf-8") as f:
            f.write(lists(body))
        configured = configure_with(source, source + "-build", TOOLCHAINS[0])
        self.assertNotEqual(configured.returncode, 0, configured.stdout)
        said = " ".join(configured.stdout.split())
        self.assertIn(os.path.join(source, "twin_b.form") + ":1:11: error: a second form for class TTwin in twin; "
                      "the first is " + os.path.join(source, "twin_a.form") + ":1:11", said)

    def test_two_classes_under_one_name_stop_the_link_naming_both_forms(self):
        # One in a static library, one in the program: only the linker sees both.
        source = os.path.join(work, "two-classes")
        os.makedirs(source)
        body = write_program(source, "same", "same_program.form", FORM, "TSame")
        with open(os.path.join(source, "same_library.form"), "w", encoding="utf-8") as f:
            f.write(FORM.replace("FORMCLASS", "TSame"))
        with open(os.path.join(source, "same_library.cpp"), "w", encoding="utf-8") as f:
            f.write("int SameLibrary() { return 1; }\n")
        body += ("add_library(same_library STATIC same_library.cpp)\ntarget_link_libraries(same_library PUBLIC win64_test::gui_win32)\n"
                 "compile_form(same_library same_library.form HEADER same_program.h)\n"
                 "target_link_libraries(same PRIVATE same_library)\n")
        with open(os.path.join(source, "CMakeLists.txt"), "w", encoding="utf-8") as f:
            f.write(lists(body))
        for toolchain in TOOLCHAINS:
            with self.subTest(toolchain=toolchain):
                build = os.path.join(work, "two-classes-" + toolchain)
                self.assertEqual(configure_with(source, build, toolchain).returncode, 0)
                built = subprocess.run(["cmake", "--build", build], stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                       text=True, timeout=600)
                self.assertNotEqual(built.returncode, 0, built.stdout)
                # Each by the object made from its form (the file's stem: '_' as _5F).
                link = built.stdout[built.stdout.index("FAILED: same.exe"):]
                self.assertIn("TSame::StaticClass()", link)
                for stem in ("same_5Fprogram_form", "same_5Flibrary_form"):
                    self.assertIn(stem, link)

    def test_forms_of_any_name_in_any_folder_build_without_a_warning(self):
        source = os.path.join(work, "ideas??!")
        os.makedirs(source)
        body = ""
        for target, name, class_name in (("quote", 'a"b.form', "TQuote"), ("about", "main.about.form", "TAbout"),
                                          ("other", "main.other.form", "TOther"), ("accent", "café.form", "TCafe")):
            body += write_program(source, target, name, FORM, class_name)
        with open(os.path.join(source, "CMakeLists.txt"), "w", encoding="utf-8") as f:
            f.write(lists(body, "-Wall -Wextra -Werror"))
        for toolchain in TOOLCHAINS:
            with self.subTest(toolchain=toolchain):
                build = os.path.join(work, "names-" + toolchain)
                configured = configure_with(source, build, toolchain)
                self.assertEqual(configured.returncode, 0, configured.stdout)
                run("cmake", "--build", build)
                for program in ("quote", "about", "other", "accent"):
                    self.assertTrue(os.path.isfile(os.path.join(build, program + ".exe")), program)


class Running(unittest.TestCase):

    def start(self, name, build):
        session = Session(name, os.path.join(work, build, "hello.exe"))
        self.addCleanup(session.stop)
        session.start()
        session.launch()
        return session

    def test_pressing_the_button_changes_the_label(self):
        for build in ("hello-build", "hello-static-build"):
            with self.subTest(build=build):
                self.press_greet_and_close(self.start("package-" + build, build))

    def press_greet_and_close(self, session):
        info = session.inspect()
        self.assertTrue(info["comctl32"]["v6_bound"], "the controls are not themed: %s" % info["comctl32"])
        self.assertEqual(label_text(info), "Not greeted yet")
        for presses in (1, 2):
            session.click(button_centre(session.inspect(), "Greet"))
            wanted = "Hello, world (%d)" % presses
            session.wait_until("the label to read %r" % wanted, lambda info: label_text(info) == wanted,
                               command="inspect")
        session.click(session.nc_point(HTCLOSE))
        self.assertEqual(session.wait_exit(), 0)

    def test_the_second_window_is_shown_owned_by_the_main_one_and_closed(self):
        session = self.start("package-second-window", "hello-build")
        main = session.inspect()["hwnd"]
        for times in (1, 2):
            session.click(button_centre(session.inspect(), "About"))
            about = session.wait_until("the About window to show", lambda a: about_window(a)["visible"],
                                       command="windows")
            window = about_window(about)
            self.assertEqual(window["owner"], main, "the second window is not owned by the main one")
            self.assertFalse(window["exstyle"] & WS_EX_APPWINDOW, "the second window asks for a taskbar entry")
            # Its close box: OnClose runs and the window hides, to be shown again.
            self.assertTrue(session.probe("close-window", "About hello")["posted"])
            session.wait_until("the About window to hide", lambda a: not about_window(a)["visible"],
                               command="windows")
            wanted = "About closed (%d)" % times
            session.wait_until("the label to read %r" % wanted, lambda info: label_text(info) == wanted,
                               command="inspect")
        self.assertEqual(len([w for w in session.probe("windows")["windows"] if w["text"] == "About hello"]), 1)
        session.click(button_centre(session.inspect(), "About"))
        session.wait_until("the About window to show", lambda a: about_window(a)["visible"], command="windows")
        # Closing the main window ends the program with the second one shown.
        session.probe("close")
        self.assertEqual(session.wait_exit(), 0)


WS_EX_APPWINDOW = 0x40000


def about_window(answer):
    return next(w for w in answer["windows"] if w["text"] == "About hello")


def button_centre(info, text):
    x, y, w, h = next(c for c in info["children"] if c["class"].lower() == "button" and c["text"] == text)["rect"]
    ox, oy = info["client_origin"]
    return ox + x + w // 2, oy + y + h // 2


def label_text(info):
    return next(child["text"] for child in info["children"] if child["class"].lower() == "static")


if __name__ == "__main__":
    unittest.main()
