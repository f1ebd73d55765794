"""The end of the session, as the system announces it at log-off and
shut-down: WM_QUERYENDSESSION, then WM_ENDSESSION, to every top-level window
of the program's process (the application window and the main window). The
program agrees, and on WM_ENDSESSION(TRUE) closes as a person would close it
and ends with status 0 before the message returns. A log-off another program
cancelled (WM_ENDSESSION(FALSE)) changes nothing: the program runs on, its
log whole, its button working, and closing it still ends it with status 0.
(`wineboot --end-session` ends the processes itself, so it cannot tell.)"""

import unittest

from winedesk.session import CAPTION, HTCLOSE, Session

APP_TITLE = "WIN64_TEST"

# What the person had done before the session ended.
BEFORE = ["nothing", "two presses", "a press, then minimised"]
# The probe's reasons: log-off (lParam ENDSESSION_LOGOFF) and shut-down (lParam 0).
REASONS = ["logoff", "shutdown"]

session = None


def setUpModule():
    global session
    session = Session("logoff")
    unittest.addModuleCleanup(session.stop)  # runs even when this setup fails
    session.start()



def press_button():
    """One press by mouse, waited for in the log."""
    session.ensure_active()
    lines = session.state()["lines"]
    session.click(session.child_centre(session.inspect(), "Button"))
    session.wait_lines(lines + 1)


def start_and_prepare(before):
    """Starts the program and does what the person did before the end of the session."""
    session.launch()
    session.wait_until("the banner (3 lines)", lambda t: t["line_count"] >= 3, 10, "text")
    if before == "two presses":
        press_button()
        press_button()
    elif before == "a press, then minimised":
        press_button()
        session.probe("minimize")
        session.wait_until("the application to be minimised", lambda s: s["owner_iconic"] and not s["visible"])


class EndOfSession(unittest.TestCase):

    def check_asked_everyone(self, answer):
        """Every top-level window was asked, and agreed to end the session."""
        self.assertTrue(answer["found"], "no main window to send the end of the session to")
        texts = [w["text"] for w in answer["windows"]]
        for title in (CAPTION, APP_TITLE):
            self.assertIn(title, texts, "top-level windows the end of the session was sent to")
        for window in answer["windows"]:
            query = window["query"]
            self.assertTrue(query["answered"] and query["result"] != 0,
                            "WM_QUERYENDSESSION to %r (%s): %s" % (window["text"], window["class"], query))

    def test_the_program_ends_itself_with_status_0(self):
        for reason in REASONS:
            for before in BEFORE:
                with self.subTest(reason=reason, before=before):
                    try:
                        start_and_prepare(before)
                        answer = session.probe("end-session", reason, timeout=60)
                        self.check_asked_everyone(answer)
                        self.assertTrue(answer["ending"], "the session did not end: %s" % answer)
                        self.assertTrue(answer["ended"], "the program still runs after WM_ENDSESSION(TRUE): %s"
                                        % answer["windows"])
                        # Not after answering: the system may end it then, its close cut short.
                        self.assertEqual(answer["ended_when"], "in WM_ENDSESSION", "when the program ended: %s"
                                         % answer)
                        self.assertEqual(answer["exit_status"], 0, "exit status seen by the probe")
                        self.assertEqual(session.wait_exit(), 0, "exit status")
                    finally:
                        session.end_program()

    def test_a_cancelled_log_off_changes_nothing(self):
        for reason in REASONS:
            for before in BEFORE:
                with self.subTest(reason=reason, before=before):
                    try:
                        start_and_prepare(before)
                        state = session.state()
                        text = session.text()["text"]
                        answer = session.probe("end-session", reason, "cancel", timeout=60)
                        self.check_asked_everyone(answer)
                        self.assertFalse(answer["ending"])
                        self.assertFalse(answer["ended"], "the program ended on WM_ENDSESSION(FALSE): %s" % answer)
                        for window in answer["windows"]:
                            self.assertTrue(window["end"]["answered"], "WM_ENDSESSION(FALSE) to %r went unanswered: %s"
                                            % (window["text"], window["end"]))
                        after = session.state()
                        for key in ("visible", "iconic", "owner_iconic"):
                            self.assertEqual(after[key], state[key], "%s after the cancelled log-off" % key)
                        self.assertEqual(session.text()["text"], text, "the log after the cancelled log-off")

                        press_button()
                        pressed = session.text()["text"]
                        self.assertEqual(pressed[:len(text) + 2], text + "\r\n", "the log before a press's line")
                        self.assertRegex(pressed[len(text) + 2:], r"^TEST completed at [0-9]+$",
                                         "the line a press added")
                        self.assertIsNone(session.proc.poll(), "the program ended")
                        session.click(session.nc_point(HTCLOSE))
                        self.assertEqual(session.wait_exit(), 0, "exit status after closing")
                    finally:
                        session.end_program()


if __name__ == "__main__":
    unittest.main()
