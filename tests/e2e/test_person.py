"""Paths a person takes that the other modules do not walk: Escape and the
context-menu keys, a window minimised by another program, a start with each
show state a shortcut or another program can ask for (minimised among them),
and a minute of random keys and clicks. Through all of them the program keeps
running, its log holds only the banner and whole press lines, and closing it
still ends it with status 0."""

import os
import random
import re
import sys
import time
import unittest

from winedesk.session import HTCAPTION, HTCLOSE, Session

BANNER = ["Windows 64 application test / No.1", "Written by the Win64 application test authors", ""]
PRESS_LINE = re.compile(r"^TEST completed at (0|[1-9][0-9]*)$")

session = None


def setUpModule():
    global session
    session = Session("person")
    unittest.addModuleCleanup(session.stop)  # runs even when this setup fails
    session.start()
    session.launch()
    session.wait_until("the banner (3 lines)", lambda t: t["line_count"] >= 3, 10, "text")


def lines(text):
    return text.split("\r\n")


def check_log(test, text):
    """The banner, then only whole press lines with tick counts in order."""
    all_lines = lines(text)
    test.assertEqual(all_lines[:3], BANNER, "the log's first lines")
    values = []
    for line in all_lines[3:]:
        m = PRESS_LINE.match(line)
        test.assertIsNotNone(m, "not a press line: %r" % line)
        values.append(int(m.group(1)))
    test.assertEqual(values, sorted(values), "tick counts of the presses, in the order of the lines")
    return values


def still_running(test):
    test.assertIsNone(session.proc.poll(), "the program ended (status %s)" % session.proc.returncode)
    test.assertTrue(session.state()["found"], "the main window is gone")


def all_input_handled(focus):
    """Input is handled in order: once a Tab queued behind earlier keys has
    moved the focus, those keys have been handled too (and anything they
    posted, which comes before input)."""
    session.key("Tab")
    session.wait_focus("Edit" if focus == "Button" else "Button")
    session.key("shift+Tab")
    session.wait_focus(focus)


def taskbar_entry():
    taskbar = session.probe("taskbar")
    buttons = taskbar.get("buttons", [])
    if len(buttons) != 1:
        raise AssertionError("taskbar entries: %s" % taskbar)
    left, top, right, bottom = buttons[0]
    return (left + right) // 2, (top + bottom) // 2


class Escape(unittest.TestCase):
    """Escape does nothing, on the button or in the log: closing the window
    is the only way out."""

    def test_escape_changes_nothing(self):
        for focus in ("Button", "Edit", "Edit", "Button"):
            with self.subTest(focus=focus):
                session.ensure_active()
                session.move_focus_to(focus)
                before = session.text()["text"]
                session.key("Escape")
                all_input_handled(focus)
                still_running(self)
                self.assertEqual(session.text()["text"], before, "log text after Escape")


class ContextMenuKeys(unittest.TestCase):
    """Shift+F10 and the menu key open the focused control's context menu,
    if it has one, and nothing else: no menu mode of the system menu, whose
    Close the next keys could pick."""

    GUI_INMENUMODE = 0x4

    def test_the_context_menu_keys_never_reach_the_system_menu(self):
        for focus, key in (("Button", "shift+F10"), ("Edit", "shift+F10"), ("Button", "Menu"), ("Edit", "Menu")):
            with self.subTest(focus=focus, key=key):
                session.ensure_active()
                session.move_focus_to(focus)
                before = session.text()["text"]
                session.key(key)
                if focus == "Edit":
                    session.wait_until("the log's context menu", lambda s: s["menu"] is not None)
                    session.key("Escape")
                    session.wait_until("the context menu to close", lambda s: s["menu"] is None)
                all_input_handled(focus)
                state = session.state()
                self.assertFalse(state["focus"]["flags"] & self.GUI_INMENUMODE, "in menu mode: %s" % state["focus"])
                # In the system menu's menu mode these would open it and pick Close.
                session.key("Down", "c")
                session.move_focus_to(focus)
                still_running(self)
                self.assertEqual(session.text()["text"], before, "log text after " + key)


class MinimisedByAnotherProgram(unittest.TestCase):
    """Minimised by ShowWindow from another process rather than by its own
    command: the taskbar entry follows, and one click on it brings the window
    back, active, the focus where it was."""

    def test_one_click_on_the_taskbar_entry_brings_it_back(self):
        for focus in ("Edit", "Button"):
            with self.subTest(focus=focus):
                session.ensure_active()
                session.move_focus_to(focus)
                before = session.text()["text"]
                session.probe("minimize")
                session.wait_until("the application to follow the main window to the taskbar",
                                   lambda s: s["owner_iconic"] and not s["visible"])
                session.click(taskbar_entry())
                state = session.wait_active()
                self.assertFalse(state["iconic"], "the main window is still minimised")
                self.assertFalse(state["owner_iconic"], "the application is still minimised")
                session.wait_focus(focus)
                self.assertEqual(session.text()["text"], before, "log text after minimising and restoring")


# The show state a start asks for, and what the window does. The start
# command (start /min) passes SW_SHOWMINIMIZED; a shortcut set to "Run:
# Minimized" passes SW_SHOWMINNOACTIVE; any other program passes what it likes
# in its start-up information (CreateProcess, STARTF_USESHOWWINDOW), as the
# probe does. Wine 8's taskbar shows no entry for a window first shown
# minimised without activation, which is how the program starts minimised for
# every state but SW_SHOWMINIMIZED: there the application is restored with
# SC_RESTORE, as its entry would do it, and the window's state is checked.
# A start that asks not to be activated is made while the person works in
# another program, which keeps the foreground and the keyboard.
START_SHOW_STATES = [
    # (how it is started, minimised until restored, a taskbar entry to restore it with, not activated;
    # a window shown but not activated is activated by a click on its title bar)
    ("start /min", True, True, False),
    ("SW_SHOWMINIMIZED", True, True, False),
    ("SW_MINIMIZE", True, False, True),
    ("SW_SHOWMINNOACTIVE", True, False, True),
    ("SW_FORCEMINIMIZE", True, False, True),
    ("SW_SHOWNOACTIVATE", False, False, True),
    ("SW_SHOWNA", False, False, True),
    ("SW_SHOWNORMAL", False, True, False),
    ("SW_SHOWDEFAULT", False, True, False),
]


class StartShowStates(unittest.TestCase):
    """Started with each show state: a minimised start shows only the
    application minimised, and stays so until restored; the first restore,
    or a normal start, shows the centred window, active, whose first
    activation writes the banner exactly once. A start that asks not to be
    activated, minimised or not, leaves the person's work in another program
    in the foreground, with the keyboard, and the log empty until the person
    turns to the program. Closing it ends the program with status 0."""

    def restore(self, entry, minimised=True):
        if not minimised:
            session.click(session.nc_point(HTCAPTION))
        elif entry:
            session.click(taskbar_entry())
        else:
            session.probe("restore", "owner")

    def test_each_start_up_show_state(self):
        for how, minimised, entry, not_activated in START_SHOW_STATES:
            with self.subTest(start=how):
                session.end_program()
                try:
                    self.start_restore_and_close(how, minimised, entry, not_activated)
                finally:
                    session.probe("person", "stop")
                    session.end_program()
        session.launch()

    def check_the_person_keeps_working(self, how):
        """The person's window keeps the foreground and its focus; the
        program's thread has no active window."""
        person = session.probe("person")
        self.assertTrue(person["foreground"] and person["focus_on_line"],
                        "the person's window after a start with %s: %s" % (how, person))
        state = session.state()
        self.assertEqual(state["focus"]["active"], 0, "the program's active window after a start with %s: %s"
                         % (how, state))
        return state

    def start_restore_and_close(self, how, minimised, entry, not_activated):
        if not_activated:
            session.probe("person", "start")
            session.wait_until("the person's window in the foreground, its line focused",
                               lambda p: p["foreground"] and p["focus_on_line"], 10, "person")
        if how == "start /min":
            session.launch_minimized()
        else:
            session.launch_shown(how)
        if minimised or not_activated:
            if minimised:
                session.wait_until("the application to be minimised",
                                   lambda s: s["owner_iconic"] and not s["visible"], 20)
            else:
                session.wait_until("the window to show", lambda s: s["visible"] and not s["owner_iconic"], 20)
            # It stays so: nothing shows or activates the window behind the person's back.
            deadline = time.monotonic() + 2
            while time.monotonic() < deadline:
                state = self.check_the_person_keeps_working(how) if not_activated else session.state()
                if minimised:
                    self.assertTrue(state["owner_iconic"] and not state["visible"],
                                    "state after a minimised start: %s" % state)
                else:
                    self.assertTrue(state["visible"] and not state["iconic"], "state after a start: %s" % state)
                time.sleep(0.1)
            if not_activated:
                # Typed wherever the keyboard is now: Wine gives it to the X
                # window of the window it activates (session.key would move it).
                # Under load Wine can drop keys typed while it is still
                # settling the activation: typed again, up to three times; a
                # key that reached the program instead would show in its log.
                for attempt in range(3):
                    focus = session.xdo("getwindowfocus", "-f").strip()
                    focus_name = session.xdo("getwindowname", focus).strip()
                    session.xdo("key", "o", "k")
                    try:
                        session.wait_until("the person's typing in the person's window (the keyboard on the X "
                                           "window %s, %r)" % (focus, focus_name),
                                           lambda p: p["typed"].endswith("ok"), 5, "person")
                        break
                    except AssertionError:
                        if attempt == 2:
                            raise
                self.check_the_person_keeps_working(how)
                session.probe("person", "stop")
            self.assertEqual(session.text()["text"], "", "the log before the window was ever active")
            self.restore(entry, minimised)
        state = session.wait_active()
        self.assertFalse(state["iconic"] or state["owner_iconic"], "still minimised: %s" % state)
        session.wait_focus("Button")
        info = session.inspect()
        left, top, right, bottom = info["window_rect"]
        screen_w, screen_h = info["screen"]
        self.assertEqual((left, top), ((screen_w - (right - left)) // 2, (screen_h - (bottom - top)) // 2),
                         "top-left of the window on the screen")
        session.wait_until("the banner (3 lines)", lambda t: t["line_count"] >= 3, 10, "text")
        self.assertEqual(lines(session.text()["text"]), BANNER, "log after the first activation")

        # Later activations write nothing.
        session.probe("minimize")
        session.wait_until("the application to be minimised", lambda s: s["owner_iconic"] and not s["visible"])
        self.restore(entry)
        session.wait_active()
        all_input_handled("Button")
        self.assertEqual(lines(session.text()["text"]), BANNER, "log after a second activation")

        session.click(session.nc_point(HTCLOSE))
        self.assertEqual(session.wait_exit(), 0, "exit status after closing")


# What the person presses: every key of the window's world except those that
# close it (Alt+F4) or reach the system menu (Alt, F10).
PERSON_KEYS = ["space", "Return", "Tab", "shift+Tab", "Escape", "Left", "Right", "Up", "Down", "Prior", "Next",
               "Home", "End", "ctrl+a", "ctrl+c", "ctrl+v", "ctrl+x", "ctrl+z", "BackSpace", "Delete",
               "Menu", "shift+F10"]
LETTERS = "abcdefghijklmnopqrstuvwxyz"
PERSON_SEED = int(os.environ.get("E2E_PERSON_SEED", "20240607"))
PERSON_SECONDS = float(os.environ.get("E2E_PERSON_SECONDS", "60"))


class RandomPerson(unittest.TestCase):
    """A minute of random keys and left and right clicks inside the window,
    from a fixed seed: the program is still running, its log is the banner
    and whole press lines in order, and closing it ends it with status 0."""

    def test_a_minute_of_random_keys_and_clicks(self):
        rng = random.Random(PERSON_SEED)
        print("\nrandom person: seed %d (E2E_PERSON_SEED), %g s (E2E_PERSON_SECONDS)"
              % (PERSON_SEED, PERSON_SECONDS), file=sys.stderr, flush=True)
        if not (session.proc and session.state()["found"]):
            session.launch()
        session.ensure_active()
        info = session.inspect()
        (ox, oy), (width, height) = info["client_origin"], info["client_size"]
        done = []  # what the person did, for the record
        record = open(os.path.join(session.artifacts, "random-person.txt"), "w")
        self.addCleanup(record.close)
        record.write("seed %d\n" % PERSON_SEED)
        deadline = time.monotonic() + PERSON_SECONDS
        while time.monotonic() < deadline:
            roll = rng.random()
            if roll < 0.7:
                keys = [rng.choice(LETTERS) if rng.random() < 0.25 else rng.choice(PERSON_KEYS)
                        for _ in range(rng.randint(1, 4))]
                action = "keys " + " ".join(keys)
                session.key(*keys)
            else:
                point = (ox + rng.randrange(width), oy + rng.randrange(height))
                if roll < 0.9:
                    action = "left click at %d,%d" % point
                    session.click(point)
                else:
                    action = "right click at %d,%d" % point
                    session.xdo("mousemove", *session.to_x(*point), "click", 3)
            done.append(action)
            record.write(action + "\n")
            if session.proc.poll() is not None:
                self.fail("the program ended (status %d) after: %s"
                          % (session.proc.returncode, "; ".join(done[-10:])))
        record.write("%d actions\n" % len(done))
        print("random person: %d actions" % len(done), file=sys.stderr, flush=True)

        # A context menu a right click or the menu key opened goes with Escape.
        for _ in range(5):
            if session.state()["menu"] is None:
                break
            session.key("Escape")
            time.sleep(0.3)
        state = session.wait_until("no menu open", lambda s: s["menu"] is None)
        still_running(self)
        self.assertTrue(state["visible"] and not state["iconic"] and not state["owner_iconic"],
                        "the window after the person: %s" % state)
        session.wait_active()
        focus = state["focus"]["focus_class"]
        if focus not in ("Button", "Edit"):
            self.fail("the focus is on neither the button nor the log: %s" % state["focus"])
        all_input_handled(focus)
        still_running(self)
        text = session.text()["text"]
        values = check_log(self, text)
        session.screenshot("random-person")
        print("random person: %d presses in the log" % len(values), file=sys.stderr, flush=True)

        session.click(session.nc_point(HTCLOSE))
        self.assertEqual(session.wait_exit(), 0, "exit status after closing")


if __name__ == "__main__":
    unittest.main()
