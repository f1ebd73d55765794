"""A screen too small for the window at its resolution: 800 x 600 pixels at
192 pixels per inch, where the window's stored 450 x 300 would take 900 x 600
before its frame. The window is laid out at the largest resolution that fits:
it lies wholly inside the screen's work area, every control inside its client
area, the layout keeps its proportions, and the program works as anywhere."""

import unittest

from winedesk.session import HTCLOSE, Session

BANNER = ["Windows 64 application test / No.1", "Written by the Win64 application test authors", ""]
STORED_CLIENT = (450, 300)

session = None
first = {}  # what the program showed before any input


def setUpModule():
    global session
    session = Session("small_screen", pixels_per_inch=192, screen_size=(800, 600))
    unittest.addModuleCleanup(session.stop)  # runs even when this setup fails
    session.start()
    session.launch()
    first["info"] = session.inspect()
    session.screenshot("small_screen")


class SmallScreen(unittest.TestCase):

    def test_the_whole_window_and_every_control_in_sight(self):
        info = first["info"]
        self.assertEqual(info["screen"], [800, 600], "the screen this test asked for")
        left, top, right, bottom = info["window_rect"]
        work_left, work_top, work_right, work_bottom = info["work_area"]
        self.assertTrue(work_left <= left and work_top <= top and right <= work_right and bottom <= work_bottom,
                        "window %s outside the work area %s" % (info["window_rect"], info["work_area"]))
        width, height = info["client_size"]
        # Scaled down, but no further than it must be: a layout for the
        # screen's 192 would not fit, the one found does, in proportion.
        self.assertLess(width, STORED_CLIENT[0] * 2)
        self.assertGreater(width, STORED_CLIENT[0])
        self.assertAlmostEqual(width / height, STORED_CLIENT[0] / STORED_CLIENT[1], delta=0.01)
        frame_w = (right - left) - width
        self.assertTrue(width + frame_w > work_right - work_left - 8 or
                        (bottom - top) > work_bottom - work_top - 8,
                        "the window %dx%d leaves room for a larger layout in %s"
                        % (right - left, bottom - top, info["work_area"]))
        for child in info["children"]:
            with self.subTest(control=child["class"]):
                x, y, w, h = child["rect"]
                self.assertTrue(x >= 0 and y >= 0 and x + w <= width and y + h <= height,
                                "%s at %s outside the client area %dx%d" % (child["class"], child["rect"],
                                                                           width, height))

    def test_it_works_as_anywhere(self):
        session.wait_until("the banner (3 lines)", lambda t: t["line_count"] >= 3, 10, "text")
        session.click(session.child_centre(session.inspect(), "Button"))
        session.wait_until("a press line", lambda t: t["line_count"] >= 4, 10, "text")
        lines = session.text()["text"].split("\r\n")
        self.assertEqual(lines[:3], BANNER)
        self.assertTrue(lines[3].startswith("TEST completed at "), lines[3])
        session.click(session.nc_point(HTCLOSE))
        self.assertEqual(session.wait_exit(), 0, "exit status after closing")


if __name__ == "__main__":
    unittest.main()
