"""Every way of closing the main window ends the program with status 0,
whether the button was pressed first or not."""

import unittest

from winedesk.session import HTCLOSE, HTSYSMENU, Session

session = None


def setUpModule():
    global session
    session = Session("closing")
    unittest.addModuleCleanup(session.stop)  # runs even when this setup fails
    session.start()


def system_menu_then_c(open_menu):
    def close():
        open_menu()
        session.wait_until("the system menu to open", lambda s: s["menu"] is not None)
        session.key("c")  # the access key of Close
    return close


WAYS = [
    ("the close box", lambda: session.click(session.nc_point(HTCLOSE))),
    ("Alt+F4", lambda: session.key("alt+F4")),
    ("the system menu opened by Alt+Space", system_menu_then_c(lambda: session.key("alt+space"))),
    ("the system menu opened by a click on the icon", system_menu_then_c(
        lambda: session.click(session.nc_point(HTSYSMENU)))),
    ("a double click on the icon", lambda: session.click(session.nc_point(HTSYSMENU), count=2)),
]


class Closing(unittest.TestCase):

    def test_each_way_exits_with_status_0(self):
        for name, close in WAYS:
            for pressed in (False, True):
                with self.subTest(way=name, pressed=pressed):
                    try:
                        state = session.launch()
                        if pressed:
                            info = session.inspect()
                            session.click(session.child_centre(info, "Button"))
                            session.wait_lines(state["lines"] + 1)
                        close()
                        self.assertEqual(session.wait_exit(), 0, "exit status after closing by " + name)
                        self.assertFalse(session.state()["found"], "the main window is still there")
                    finally:
                        session.end_program()  # a failed case must not leave the program to the next one


if __name__ == "__main__":
    unittest.main()
