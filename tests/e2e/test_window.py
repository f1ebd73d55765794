"""The main window as an automation client sees it: frame, size, place,
controls, focus and tab order, the application window that owns it, and
the common controls version bound by the manifest."""

import re
import unittest

from winedesk.session import (HTBORDER, HTCAPTION, HTCLIENT, HTNOWHERE, HTSIZEFIRST, HTSIZELAST,
                              Session)
from winstyles import (BS_PUSHBUTTON, ES_AUTOHSCROLL, ES_AUTOVSCROLL, ES_MULTILINE, ES_READONLY,
                       SS_LEFTNOWORDWRAP, SS_NOPREFIX, WS, WS_CAPTION, WS_CHILD, WS_CLIPCHILDREN,
                       WS_CLIPSIBLINGS, WS_EX, WS_EX_APPWINDOW, WS_EX_CLIENTEDGE, WS_EX_TOOLWINDOW,
                       WS_EX_TOPMOST, WS_GROUP, WS_HSCROLL, WS_MINIMIZEBOX, WS_POPUP, WS_SYSMENU, WS_TABSTOP,
                       WS_VISIBLE, WS_VSCROLL, diff)

CAPTION = "Win64 application test"
APP_TITLE = "WIN64_TEST"
CLIENT_SIZE = [450, 300]

# Class, text, client rect (x, y, w, h), style, extended style, in z-order.
# In z-order. The notice comes last, though made first: a screen reader names
# an edit control after the static text before it, so the log is named after
# nothing. The first tab stop starts the group, as in a dialog.
CONTROLS = [
    ("Button", "TEST THIS", [8, 8, 432, 20],
     WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_PUSHBUTTON, 0),
    ("Edit", "", [8, 32, 432, 247],
     WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_HSCROLL | WS_VSCROLL | ES_MULTILINE | ES_READONLY
     | ES_AUTOHSCROLL | ES_AUTOVSCROLL, WS_EX_CLIENTEDGE),
    ("Static", "Copyright (c) 2026, Win64 application test authors.", [8, 284, 436, 16],
     WS_CHILD | WS_VISIBLE | SS_LEFTNOWORDWRAP | SS_NOPREFIX, 0),
]
BUTTON_ID = 101

session = None
first = {}  # what the program showed before any input


def setUpModule():
    global session
    session = Session("window")
    unittest.addModuleCleanup(session.stop)  # runs even when this setup fails
    session.start()
    session.launch()
    first["info"] = session.inspect()
    first["text"] = session.text()
    session.screenshot("window")


class FirstShow(unittest.TestCase):
    """What the window looks like when it first appears (one snapshot, before any input)."""

    @classmethod
    def setUpClass(cls):
        cls.info = first["info"]
        cls.text = first["text"]

    def test_caption(self):
        self.assertEqual(self.info["text"], CAPTION)

    def test_application_window_owns_the_main_window(self):
        owner = self.info["owner"]
        self.assertIsNotNone(owner, "the main window has no owner window")
        self.assertEqual(owner["text"], APP_TITLE, "text of the owner (application) window")
        self.assertNotEqual(owner["class"], self.info["class"], "the application window has a class of its own")
        expected = WS_POPUP | WS_CLIPSIBLINGS | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_VISIBLE
        self.assertEqual(owner["style"], expected, "application window style: " + diff(owner["style"], expected, WS))
        left, top, right, bottom = owner["window_rect"]
        self.assertEqual((right - left, bottom - top), (0, 0), "application window size")

    def test_only_the_application_window_is_a_visible_unowned_top_level_window(self):
        # Only unowned top-level windows get a taskbar button.
        seen = [(w["text"], w["class"]) for w in self.info["visible_unowned_top_level"]]
        self.assertEqual(seen, [(APP_TITLE, self.info["owner"]["class"])],
                         "visible unowned top-level windows of the process")

    def test_the_taskbar_has_one_entry_for_the_program(self):
        # The only window that can have it is the application window "WIN64_TEST"
        # (see the test of the visible unowned top-level windows).
        taskbar = session.probe("taskbar")
        self.assertTrue(taskbar["taskbar"], "the desktop shows no taskbar")
        self.assertEqual(len(taskbar["buttons"]), 1, "taskbar entries: %s" % taskbar["buttons"])

    def test_frame_style(self):
        # The system adds WS_CLIPSIBLINGS to every overlapped window.
        style = self.info["style"] & ~WS_CLIPSIBLINGS
        expected = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN | WS_VISIBLE
        self.assertEqual(style, expected, "main window style: " + diff(style, expected, WS))
        for name, bit in (("WS_EX_APPWINDOW", WS_EX_APPWINDOW), ("WS_EX_TOOLWINDOW", WS_EX_TOOLWINDOW),
                          ("WS_EX_TOPMOST", WS_EX_TOPMOST)):
            with self.subTest(exstyle=name):
                self.assertFalse(self.info["exstyle"] & bit, "main window has %s" % name)

    def test_client_size(self):
        self.assertEqual(self.info["client_size"], CLIENT_SIZE)

    def test_outer_rect_centred_on_the_screen(self):
        left, top, right, bottom = self.info["window_rect"]
        screen_w, screen_h = self.info["screen"]
        self.assertEqual((left, top), ((screen_w - (right - left)) // 2, (screen_h - (bottom - top)) // 2),
                         "top-left of the %dx%d window on a %dx%d screen"
                         % (right - left, bottom - top, screen_w, screen_h))

    def test_controls_in_z_order(self):
        seen = [c["class"].lower() for c in self.info["children"]]
        self.assertEqual(seen, [c[0].lower() for c in CONTROLS], "child windows from top to bottom")
        for (cls, text, rect, style, exstyle), child in zip(CONTROLS, self.info["children"]):
            with self.subTest(control=cls):
                self.assertEqual(child["rect"], rect, "%s rect in client coordinates (x, y, w, h)" % cls)
                self.assertEqual(child["style"], style, "%s style: %s" % (cls, diff(child["style"], style, WS, 0xFFFF)))
                self.assertEqual(child["exstyle"], exstyle,
                                 "%s extended style: %s" % (cls, diff(child["exstyle"], exstyle, WS_EX)))
                if cls != "Edit":  # the log's text is checked by the log tests
                    self.assertEqual(child["text"], text, "%s text" % cls)

    def test_button_id(self):
        self.assertEqual(session.child(self.info, "Button")["id"], BUTTON_ID)

    def test_log_starts_empty_then_gets_the_banner_only(self):
        # By the time the window is active the first activation has written the banner.
        self.assertEqual(self.text["text"].split("\r\n")[:3],
                         ["Windows 64 application test / No.1", "Written by the Win64 application test authors", ""])

    def test_log_has_no_text_limit(self):
        # EM_SETLIMITTEXT 0 on a multi-line edit control sets the largest limit.
        self.assertEqual(self.text["limit"], 0xFFFFFFFF, "EM_GETLIMITTEXT of the log")

    def test_button_has_the_focus(self):
        focus = self.info["focus"]
        self.assertTrue(focus["main_active"], "the main window is not the active window: %s" % focus)
        self.assertEqual((focus["focus_class"], focus["focus_id"]), ("Button", BUTTON_ID), "focused control")

    def test_common_controls_6_bound(self):
        comctl = self.info["comctl32"]
        self.assertRegex(comctl["button_class_atom"], r"^6\.\d+\.\d+\.\d+!Button$",
                         "the button's class is not the versioned class of common controls 6")
        self.assertTrue(comctl["v6_bound"])
        for child in self.info["children"]:
            with self.subTest(control=child["class"]):
                self.assertRegex(child["class_atom"], r"^6\.\d+\.\d+\.\d+!%s$" % re.escape(child["class"]))
        self.assertTrue(any(re.search(r"common-controls_6595b64144ccf1df_6\.", p, re.I) for p in comctl["loaded"]),
                        "no comctl32.dll of the common controls 6 assembly is loaded: %s" % comctl["loaded"])

    def test_background_is_button_face(self):
        ox, oy = self.info["client_origin"]
        # Strips of the client area that no control covers.
        for x, y in ((4, 150), (445, 150), (225, 30)):
            with self.subTest(client_point=(x, y)):
                self.assertEqual(list(session.pixel((ox + x, oy + y))), self.info["btnface"])


class Keyboard(unittest.TestCase):
    """Tab order, and which control takes the focus."""

    def setUp(self):
        session.ensure_active()
        session.move_focus_to("Button")

    def test_tab_moves_between_button_and_log_only(self):
        for keys, expected in (("Tab", "Edit"), ("Tab", "Button"), ("shift+Tab", "Edit"), ("shift+Tab", "Button"),
                               ("Tab", "Edit"), ("shift+Tab", "Button")):
            with self.subTest(keys=keys, expected=expected):
                session.key(keys)
                session.wait_focus(expected)

    def test_label_takes_no_focus(self):
        info = session.inspect()
        session.click(session.child_centre(info, "Static"))
        # Tab from the button reaches the log; from the label it would reach the button.
        session.key("Tab")
        session.wait_focus("Edit")
        session.key("shift+Tab")
        session.wait_focus("Button")


class FixedFrame(unittest.TestCase):
    """The frame cannot be resized, by its hit-test answers or by dragging it."""

    def setUp(self):
        session.ensure_active()
        self.map = session.ncmap()

    def test_no_sizing_border(self):
        for row in ("caption_row", "middle_row", "middle_column"):
            codes = [c for c, _ in self.map[row]]
            with self.subTest(row=row):
                self.assertEqual([c for c in codes if HTSIZEFIRST <= c <= HTSIZELAST], [],
                                 "sizing hit-test answers on the frame: %s" % self.map[row])
                self.assertIn(HTBORDER, codes, "the frame answers HTBORDER")
        self.assertIn(HTCAPTION, [c for c, _ in self.map["caption_row"]])
        self.assertIn(HTCLIENT, [c for c, _ in self.map["middle_row"]])

    def test_dragging_the_frame_keeps_the_size(self):
        def edge(row, last):
            # The frame: the outermost span of the window on the line, whatever it answers.
            spans = [s for c, s in self.map[row] if c != HTNOWHERE]
            x0, y0, x1, y1 = spans[-1] if last else spans[0]
            return (x0 + x1) // 2, (y0 + y1) // 2

        left, top, right, bottom = self.map["window_rect"]
        cases = [("right edge", edge("middle_row", True), (60, 30)),
                 ("left edge", edge("middle_row", False), (-60, 0)),
                 ("bottom edge", edge("middle_column", True), (20, 60)),
                 ("bottom-right corner", (right - 1, bottom - 1), (50, 50))]
        before = session.state()["window_rect"]
        for name, start, (dx, dy) in cases:
            with self.subTest(edge=name):
                session.drag(start, (start[0] + dx, start[1] + dy))
                # Input is handled in order: once the Tab after the drag has moved
                # the focus, the drag has been handled too.
                session.key("Tab")
                session.wait_focus("Edit")
                session.key("shift+Tab")
                session.wait_focus("Button")
                self.assertEqual(session.state()["window_rect"], before, "window rect after dragging the " + name)


if __name__ == "__main__":
    unittest.main()
