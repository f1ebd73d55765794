"""The log: the banner on first activation only, one well-formed line per
press however the button is pressed, no changes by typing, and 1,500
presses kept whole and in order."""

import re
import unittest

from winedesk.session import HTCAPTION, HTMINBUTTON, Session
from winstyles import BS_PUSHBUTTON, BS_TYPEMASK

BANNER = ["Windows 64 application test / No.1", "Written by the Win64 application test authors", ""]
PRESS_LINE = re.compile(r"^TEST completed at (0|[1-9][0-9]*)$")
PRESSES = 1500

session = None
first = {}


def setUpModule():
    global session
    session = Session("log")
    unittest.addModuleCleanup(session.stop)  # runs even when this setup fails
    session.start()
    session.launch()
    first["text"] = session.wait_until("the banner (3 lines)", lambda t: t["line_count"] >= 3, 10, "text")


def lines(text):
    return text.split("\r\n")


def press_value(test, line):
    m = PRESS_LINE.match(line)
    test.assertIsNotNone(m, "not a press line: %r" % line)
    value = int(m.group(1))
    test.assertLess(value, 2 ** 32, "tick count out of range in %r" % line)
    return value


def check_press_lines(test, press_lines):
    values = [press_value(test, line) for line in press_lines]
    for i, (a, b) in enumerate(zip(values, values[1:])):
        test.assertLessEqual(a, b, "tick counts out of order at press %d: %d then %d" % (i + 1, a, b))
    return values


class Banner(unittest.TestCase):

    def test_banner_after_start(self):
        t = first["text"]
        self.assertEqual(lines(t["text"]), BANNER, "log text after the first activation")
        self.assertEqual(t["line_count"], 3, "EM_GETLINECOUNT after the first activation")


class FirstPress(unittest.TestCase):
    """Enter before any Tab: the button is not yet the default push button (the
    dialog manager makes it one when Tab gives it the focus), so only the main
    window's answer to DM_GETDEFID lets Enter press it."""

    def test_enter_at_first_show_presses_the_button(self):
        info = session.inspect()
        self.assertEqual(session.child(info, "Button")["style"] & BS_TYPEMASK, BS_PUSHBUTTON,
                         "the button is not a plain push button before any input")
        before = session.text()
        session.wait_focus("Button")
        session.key("Return")
        after = session.wait_lines(before["line_count"] + 1)
        self.assertEqual(after["lines"], before["line_count"] + 1)
        press_value(self, lines(session.text()["text"])[-1])


class Activation(unittest.TestCase):
    """Later activations write nothing and give the focus back where it was."""

    def deactivate_by_clicking_the_desktop(self):
        info = session.inspect()
        session.click((info["screen"][0] - 20, 20))
        session.wait_until("the main window to lose the activation",
                           lambda s: not s["focus"]["main_active"] and not s["focus"]["main_foreground"])
        session.click(session.nc_point(HTCAPTION))

    def minimise_then_restore_by_message(self):
        self.minimise()
        session.probe("restore")

    def minimise_then_restore_from_the_taskbar(self):
        self.minimise()
        taskbar = session.probe("taskbar")
        self.assertEqual(len(taskbar.get("buttons", [])), 1, "taskbar entries: %s" % taskbar)
        left, top, right, bottom = taskbar["buttons"][0]
        session.click(((left + right) // 2, (top + bottom) // 2))

    def minimise(self):
        session.click(session.nc_point(HTMINBUTTON))
        # The application window is minimised and hides the main window it owns;
        # the main window itself is not minimised.
        state = session.wait_until("the application window to be minimised and the main window hidden",
                                   lambda s: s["owner_iconic"] and not s["visible"])
        self.assertFalse(state["iconic"], "the main window itself was minimised")

    def test_activation_writes_nothing_and_restores_the_focus(self):
        cases = [(self.deactivate_by_clicking_the_desktop, "Button"),
                 (self.deactivate_by_clicking_the_desktop, "Edit"),
                 (self.minimise_then_restore_by_message, "Button"),
                 (self.minimise_then_restore_by_message, "Edit"),
                 (self.minimise_then_restore_from_the_taskbar, "Edit")]
        for action, focus in cases:
            with self.subTest(action=action.__name__, focus=focus):
                session.ensure_active()
                session.move_focus_to(focus)
                before = session.text()
                action()
                session.wait_active()
                session.wait_focus(focus)
                self.assertEqual(session.text()["text"], before["text"], "log text after " + action.__name__)


class Presses(unittest.TestCase):

    def setUp(self):
        session.ensure_active()
        session.move_focus_to("Button")

    def press_and_read(self, press, focus="Button"):
        """Presses once; returns (tick before, the new line, tick after)."""
        session.wait_focus(focus)
        before = session.text()
        tick_before = session.probe("tick")["tick"]
        press()
        session.wait_lines(before["line_count"] + 1)
        tick_after = session.probe("tick")["tick"]
        after = session.text()
        self.assertEqual(after["line_count"], before["line_count"] + 1, "EM_GETLINECOUNT after one press")
        prefix = before["text"] + "\r\n"
        self.assertTrue(after["text"].startswith(prefix),
                        "the log's earlier text changed: %r -> %r" % (before["text"][-80:], after["text"][-80:]))
        return tick_before, after["text"][len(prefix):], tick_after

    def test_each_way_of_pressing_adds_one_line(self):
        button = lambda: session.child_centre(session.inspect(), "Button")
        ways = [("mouse click", lambda: session.click(button())),
                ("Space", lambda: session.key("space")),
                ("Enter", lambda: session.key("Return")),
                ("mouse click", lambda: session.click(button())),
                ("Space", lambda: session.key("space")),
                ("Enter", lambda: session.key("Return"))]
        values = []
        for name, press in ways:
            with self.subTest(way=name):
                tick_before, line, tick_after = self.press_and_read(press)
                value = press_value(self, line)
                # GetTickCount is one clock for every process of the prefix.
                self.assertLessEqual((value - tick_before) % 2 ** 32, (tick_after - tick_before) % 2 ** 32,
                                     "tick %d not read during the press (between %d and %d)"
                                     % (value, tick_before, tick_after))
                values.append(value)
        self.assertEqual(values, sorted(values), "tick counts of successive presses")
        session.screenshot("log")

    def test_typing_into_the_log_changes_nothing(self):
        session.wait_focus("Button")
        before = session.text()["text"]
        self.assertTrue(session.probe("set-clipboard", "PASTED TEXT")["ok"], "could not set the clipboard")
        session.click(session.child_centre(session.inspect(), "Edit"))
        session.wait_focus("Edit")
        session.key("a", "b", "c", "Delete", "BackSpace", "ctrl+v", "Return", "ctrl+a", "Delete", "ctrl+x",
                    "BackSpace", "x")
        # Back to the button and press it: once that line is there, every key
        # before it has been handled.
        session.key("Tab")
        tick_before, line, tick_after = self.press_and_read(lambda: session.key("space"))
        press_value(self, line)
        self.assertEqual(session.text()["text"], before + "\r\n" + line, "log text after typing into it")


class ManyPresses(unittest.TestCase):
    """A fresh start, then 1,500 presses of Space as fast as they can be typed."""

    def test_1500_presses_leave_1503_lines(self):
        state = session.restart()
        session.wait_lines(3)
        session.wait_focus("Button")
        self.assertEqual(state["focus"]["focus_class"], "Button")
        session.key("space", repeat=PRESSES, delay=2)
        expected = len(BANNER) + PRESSES
        seen = 0
        # Painting each line takes a while under Wine: wait as long as lines keep coming.
        while seen < expected:
            last = seen
            seen = session.wait_until("more lines in the log (at %d of %d)" % (last, expected),
                                      lambda s: s["lines"] > last, 60)["lines"]
        # A Tab queued behind the presses: once it has moved the focus, every press has been handled.
        session.key("Tab")
        session.wait_focus("Edit")
        t = session.text()
        all_lines = lines(t["text"])
        self.assertEqual(len(all_lines), expected, "lines in the log after %d presses" % PRESSES)
        self.assertEqual(t["line_count"], expected, "EM_GETLINECOUNT (a wrapped line would count twice)")
        self.assertEqual(all_lines[:3], BANNER)
        check_press_lines(self, all_lines[3:])
        session.key("shift+Tab")
        session.wait_focus("Button")
        session.screenshot("log-1500")


def load_tests(loader, tests, pattern):
    # Enter first, before any Tab; the many presses restart the program: last.
    suite = unittest.TestSuite()
    for case in (Banner, FirstPress, Activation, Presses, ManyPresses):
        suite.addTests(loader.loadTestsFromTestCase(case))
    return suite


if __name__ == "__main__":
    unittest.main()
