// The program's main window told that its screen's resolution changed
// (WM_DPICHANGED, as Windows sends it when the window moves to another
// monitor or the scale changes): laid out again from the stored layout each
// time, with the font and icons for the new resolution, and nothing the
// person had lost. Wine never sends the message itself: the test does, in
// the program's thread.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "gui/core/screen_place.h"
#include "tests/win32_backend/main_form_fixture.h"

namespace {

using namespace gui;
using namespace gui::backend_test;

int StartPixelsPerInch() {
  const HDC screen = GetDC(nullptr);
  const int pixels_per_inch = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  return pixels_per_inch;
}

int Scaled(int value, int pixels_per_inch) { return MulDiv(value, pixels_per_inch, 96); }

// The system's own answers for a resolution, where it has the calls for them.
template <class Function>
Function User32(const char* name) {
  return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), name)));
}
int SmallIconSizeFor(int pixels_per_inch) {
  const auto for_dpi = User32<int(WINAPI*)(int, UINT)>("GetSystemMetricsForDpi");
  return for_dpi != nullptr ? for_dpi(SM_CXSMICON, static_cast<UINT>(pixels_per_inch))
                            : MulDiv(GetSystemMetrics(SM_CXSMICON), pixels_per_inch, StartPixelsPerInch());
}
LONG FontHeightOf(HWND control) {
  LOGFONTW font{};
  GetObjectW(reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)), sizeof font, &font);
  return font.lfHeight;
}
// What the person has in the log, and where.
struct LogState {
  std::wstring text;
  LRESULT first_visible_line;
  DWORD selection_start, selection_end;
  friend bool operator==(const LogState&, const LogState&) = default;
};
LogState LogStateOf(HWND log) {
  LogState state{TextOf(log), SendMessageW(log, EM_GETFIRSTVISIBLELINE, 0, 0), 0, 0};
  SendMessageW(log, EM_GETSEL, reinterpret_cast<WPARAM>(&state.selection_start),
               reinterpret_cast<LPARAM>(&state.selection_end));
  return state;
}

// The metrics of the font `control` draws its text in.
TEXTMETRICW FontMetricsOf(HWND control) {
  const auto font = reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0));
  const HDC dc = GetDC(control);
  const HGDIOBJ old = SelectObject(dc, font);
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  SelectObject(dc, old);
  ReleaseDC(control, dc);
  return metrics;
}

// Where the person left the log: scrolled part way, or at its end, where an
// edit control clamps its first visible line as soon as it could show more.
enum class LogPlace { kMiddle, kEnd };
const char* NameOf(LogPlace place) { return place == LogPlace::kEnd ? "the log at its end" : "the log part way"; }

// The first column the log shows, counted in characters of its first visible line.
LRESULT FirstVisibleColumn(HWND log) {
  RECT text{};
  SendMessageW(log, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&text));
  const LRESULT at = SendMessageW(log, EM_CHARFROMPOS, 0, MAKELPARAM(text.left + 1, text.top + 1));
  return LOWORD(at) - SendMessageW(log, EM_LINEINDEX, SendMessageW(log, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
}

// A log worth keeping: 43 long lines, more than it shows, scrolled down to
// `place` and to the side, a selection, the focus in it. Its state then.
LogState FillScrollAndSelect(TFormMain& form, HWND log, LogPlace place = LogPlace::kMiddle) {
  const std::string kLetters = "the quick brown fox jumps over the lazy dog ";
  for (int i = 0; i < 43; ++i)
    form.mLogger->Lines().Add("line " + std::to_string(i) + " " + kLetters + kLetters + kLetters);
  SetFocus(log);
  SendMessageW(log, EM_SETSEL, 20, 35);
  SendMessageW(log, EM_LINESCROLL, 12, place == LogPlace::kEnd ? 1000 : 15);
  EXPECT_GT(FirstVisibleColumn(log), 0) << "the log did not scroll to the side";
  return LogStateOf(log);
}

// The log as the person left it: its text, first visible line and
// selection, and its first visible column at the left edge, as near as an
// edit control scrolls to the side: by steps of its font's average character.
void ExpectTheLogAsLeft(HWND log, const LogState& before, LRESULT column_before, const std::string& at) {
  EXPECT_EQ(LogStateOf(log).first_visible_line, before.first_visible_line) << "the log's first visible line" << at;
  EXPECT_TRUE(LogStateOf(log) == before) << "the log's text, scroll position or selection changed" << at;
  RECT text{};
  SendMessageW(log, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&text));
  const LRESULT line_start = SendMessageW(log, EM_LINEINDEX, before.first_visible_line, 0);
  const auto x = static_cast<short>(LOWORD(SendMessageW(log, EM_POSFROMCHAR, line_start + column_before, 0)));
  EXPECT_LE(std::abs(x - text.left), 2 * FontMetricsOf(log).tmAveCharWidth)
      << "the log's place to the side: column " << column_before << " is " << x - text.left
      << " pixels from its left edge" << at;
}

// What the frame adds to the client area.
SIZE FrameThicknessOf(HWND window) {
  RECT client{}, frame{};
  GetClientRect(window, &client);
  GetWindowRect(window, &frame);
  return {frame.right - frame.left - client.right, frame.bottom - frame.top - client.bottom};
}

std::vector<HWND> ZOrderOf(HWND window) {
  std::vector<HWND> order;
  for (HWND child = GetWindow(window, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
    order.push_back(child);
  }
  return order;
}

void ExpectLaidOutAgainOverEachChange(LogPlace place) {
  const int start = StartPixelsPerInch();
  MainFormFixture f;
  TFormMain& form = *f.form;
  struct Stored {
    const char* name;
    TControl* control;
    RECT bounds;  // left, top, width, height as stored
  };
  const Stored stored[] = {{"BtnTest", form.BtnTest, {8, 8, 432, 20}},
                           {"mLogger", form.mLogger, {8, 32, 432, 247}},
                           {"LabelCopyright", form.LabelCopyright, {8, 284, 436, 16}}};
  f.Create();
  const HWND main = f.Main();
  const HWND log = MainFormFixture::Handle(*form.mLogger);
  const SIZE big_icon_at_start = IconSize(main, ICON_BIG);
  const LONG font_at_start = FontHeightOf(log);

  f.ShowAndLook([&] {
    const LogState log_before = FillScrollAndSelect(form, log, place);
    const LRESULT column_before = FirstVisibleColumn(log);
    const std::vector<HWND> order_before = ZOrderOf(main);
    ASSERT_GT(log_before.first_visible_line, 0) << "the log did not scroll";

    // Suggested as Windows does: the client scaled, in the frame the window has.
    const SIZE thickness = FrameThicknessOf(main);
    int left = 10;
    for (const int pixels_per_inch : {144, 96, 144, 120, 96, start}) {
      const std::string at = " after a change to " + std::to_string(pixels_per_inch) + " from a start at " +
                             std::to_string(start) + " pixels per inch";
      RECT suggested{left, left + 10, left + Scaled(450, pixels_per_inch) + thickness.cx,
                     left + 10 + Scaled(300, pixels_per_inch) + thickness.cy};
      SendMessageW(main, WM_DPICHANGED, MAKEWPARAM(pixels_per_inch, pixels_per_inch),
                   reinterpret_cast<LPARAM>(&suggested));
      RECT client{}, frame{};
      GetClientRect(main, &client);
      GetWindowRect(main, &frame);
      EXPECT_EQ(frame.left, left) << "window left" << at;
      EXPECT_EQ(frame.top, left + 10) << "window top" << at;
      EXPECT_EQ(client.right, Scaled(450, pixels_per_inch)) << "client width" << at;
      EXPECT_EQ(client.bottom, Scaled(300, pixels_per_inch)) << "client height" << at;
      for (const Stored& s : stored) {
        const HWND control = MainFormFixture::Handle(*s.control);
        RECT r{};
        GetWindowRect(control, &r);
        MapWindowPoints(nullptr, main, reinterpret_cast<POINT*>(&r), 2);
        EXPECT_EQ(r.left, Scaled(s.bounds.left, pixels_per_inch)) << s.name << " left" << at;
        EXPECT_EQ(r.top, Scaled(s.bounds.top, pixels_per_inch)) << s.name << " top" << at;
        EXPECT_EQ(r.right - r.left, Scaled(s.bounds.right, pixels_per_inch)) << s.name << " width" << at;
        EXPECT_EQ(r.bottom - r.top, Scaled(s.bounds.bottom, pixels_per_inch)) << s.name << " height" << at;
        // The message font made for this resolution: its height grows with it.
        const LONG expected_font = MulDiv(font_at_start, pixels_per_inch, start);
        EXPECT_NEAR(FontHeightOf(control), expected_font, 1) << s.name << " font" << at;
      }
      const SIZE small_icon = IconSize(main, ICON_SMALL);
      EXPECT_EQ(small_icon.cx, SmallIconSizeFor(pixels_per_inch)) << "small icon" << at;
      EXPECT_EQ(small_icon.cy, SmallIconSizeFor(pixels_per_inch)) << "small icon" << at;
      const SIZE big_icon = IconSize(main, ICON_BIG);
      EXPECT_EQ(big_icon.cx, big_icon_at_start.cx) << "big icon, the stored picture" << at;
      ExpectTheLogAsLeft(log, log_before, column_before, at);
      EXPECT_EQ(GetFocus(), log) << "focus" << at;
      EXPECT_TRUE(ZOrderOf(main) == order_before) << "the controls' order" << at;
      left += 4;
    }
    EXPECT_EQ(FontHeightOf(log), font_at_start) << "back at the start, the font it started with";
  });
}

TEST(ScreenDpiChange, LaysTheWindowOutFromItsStoredLayoutAndKeepsWhatThePersonHad) {
  for (const LogPlace place : {LogPlace::kMiddle, LogPlace::kEnd}) {
    SCOPED_TRACE(NameOf(place));
    ExpectLaidOutAgainOverEachChange(place);
  }
}

// Watches the form window through a subclass: every move or size change asked
// of it, and, once `extra_top` is set, a frame that grows by that many pixels
// from the next WM_NCCALCSIZE on (as per-monitor v2 scaling grows the title bar).
struct FrameWatch {
  std::vector<WINDOWPOS> placed;
  LONG extra_top = 0;

  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR, DWORD_PTR data) {
    auto& self = *reinterpret_cast<FrameWatch*>(data);
    if (message == WM_WINDOWPOSCHANGING) {
      const auto& position = *reinterpret_cast<const WINDOWPOS*>(lparam);
      if ((position.flags & (SWP_NOMOVE | SWP_NOSIZE)) != (SWP_NOMOVE | SWP_NOSIZE)) self.placed.push_back(position);
    }
    if (message == WM_NCCALCSIZE && wparam && self.extra_top != 0) {
      const LRESULT result = DefSubclassProc(window, message, wparam, lparam);
      reinterpret_cast<NCCALCSIZE_PARAMS*>(lparam)->rgrc[0].top += self.extra_top;
      return result;
    }
    return DefSubclassProc(window, message, wparam, lparam);
  }
};

// Runs `call` in another thread, as another program does; messages are
// handled meanwhile, since what it asks of a window is carried out in the
// window's thread. What `call` returned.
bool FromAnotherThread(const std::function<bool()>& call) {
  const HANDLE thread = CreateThread(
      nullptr, 0, [](void* parameter) -> DWORD { return (*static_cast<const std::function<bool()>*>(parameter))(); },
      const_cast<std::function<bool()>*>(&call), 0, nullptr);
  EXPECT_NE(thread, nullptr);
  if (thread == nullptr) return false;
  while (MsgWaitForMultipleObjects(1, &thread, FALSE, 10000, QS_ALLINPUT) == WAIT_OBJECT_0 + 1) Pump();
  DWORD done = 0;
  GetExitCodeThread(thread, &done);
  CloseHandle(thread);
  return done != 0;
}

void MoveFromAnotherThread(HWND window, int left, int top) {
  EXPECT_TRUE(FromAnotherThread([=] {
    return SetWindowPos(window, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE) != FALSE;
  })) << "SetWindowPos from another thread failed";
}

RECT WorkAreaOf(HWND window) {
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor);
  return monitor.rcWork;
}

// Where a window is restored to, minimised or not, in screen pixels (the
// placement's are the work area's).
POINT RestoredPlaceOf(HWND window) {
  WINDOWPLACEMENT placement{};
  placement.length = sizeof placement;
  GetWindowPlacement(window, &placement);
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor);
  return {placement.rcNormalPosition.left + monitor.rcWork.left - monitor.rcMonitor.left,
          placement.rcNormalPosition.top + monitor.rcWork.top - monitor.rcMonitor.top};
}

// A control's place on its parent's client area.
RECT BoundsOnParent(HWND control) {
  RECT r{};
  GetWindowRect(control, &r);
  MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT*>(&r), 2);
  return r;
}

// Every control of the main window inside its client area `client`, and
// each laid out at `pixels_per_inch`, or narrower where fitted to a client
// too small for that.
enum class Fit { kFull, kFitted };
void ExpectEveryControlInside(const TFormMain& form, const RECT& client, int pixels_per_inch, Fit fit) {
  for (const TControl* control :
       {static_cast<const TControl*>(form.BtnTest), static_cast<const TControl*>(form.mLogger),
        static_cast<const TControl*>(form.LabelCopyright)}) {
    SCOPED_TRACE(control->Name());
    const RECT r = BoundsOnParent(MainFormFixture::Handle(*control));
    EXPECT_TRUE(r.left >= 0 && r.top >= 0 && r.right <= client.right && r.bottom <= client.bottom)
        << "outside the client area: " << r.left << "," << r.top << " " << r.right << "," << r.bottom;
    const LONG full_width = Scaled(control->Width(), pixels_per_inch);
    if (fit == Fit::kFitted) {
      EXPECT_LT(r.right - r.left, full_width) << "not fitted to the client";
    } else {
      EXPECT_EQ(r.right - r.left, full_width) << "width at " << pixels_per_inch;
      EXPECT_EQ(r.bottom - r.top, Scaled(control->Height(), pixels_per_inch)) << "height at " << pixels_per_inch;
    }
  }
}

// Windows' contract for a per-monitor aware window: WM_DPICHANGED's
// suggestion taken exactly, in one move, after the window was moved by
// someone else (the form's place follows the window, so nothing moves it
// back first); the controls laid out in the client area that leaves.
TEST(DpiSuggestion, TakenExactlyInOneMoveWithTheControlsInsideTheClient) {
  enum class Suggestion { kAtTheCorner, kAcrossTheEdge, kTooSmall };
  struct Case {
    const char* name;
    int pixels_per_inch;
    Suggestion suggestion;
    LONG frame_grows;  // pixels the title bar grows by with the new resolution
  };
  const Case cases[] = {
      {"moved, then 144 at the window's corner", 144, Suggestion::kAtTheCorner, 0},
      {"a frame 24 pixels taller at 192", 192, Suggestion::kAtTheCorner, 24},
      {"across the work area's right edge, at 144", 144, Suggestion::kAcrossTheEdge, 0},
      {"too small for the layout at 192", 192, Suggestion::kTooSmall, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MainFormFixture f;
    TFormMain& form = *f.form;
    f.Create();
    const HWND main = f.Main();
    f.ShowAndLook([&] {
      MoveFromAnotherThread(main, 172, 137);
      RECT frame{};
      GetWindowRect(main, &frame);
      ASSERT_EQ(frame.left, 172);
      ASSERT_EQ(frame.top, 137);
      EXPECT_EQ(form.Left(), 172) << "the form's place after another program moved the window";
      EXPECT_EQ(form.Top(), 137);

      const int dpi = c.pixels_per_inch;
      const SIZE thickness = FrameThicknessOf(main);
      const RECT work = WorkAreaOf(main);
      const LONG width = Scaled(450, dpi) + thickness.cx;
      const LONG height = Scaled(300, dpi) + thickness.cy + c.frame_grows;
      RECT suggested{172, 137, 172 + width, 137 + height};
      if (c.suggestion == Suggestion::kAcrossTheEdge)
        suggested = {work.right - 200, 137, work.right - 200 + width, 137 + height};
      if (c.suggestion == Suggestion::kTooSmall) suggested = {172, 137, 172 + 400, 137 + 300};
      const RECT asked = suggested;

      FrameWatch watch;
      SetWindowSubclass(main, FrameWatch::Procedure, 1, reinterpret_cast<DWORD_PTR>(&watch));
      watch.extra_top = c.frame_grows;
      SendMessageW(main, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
      const std::vector<WINDOWPOS> placed = watch.placed;
      RECT client{};
      GetWindowRect(main, &frame);
      GetClientRect(main, &client);
      RemoveWindowSubclass(main, FrameWatch::Procedure, 1);

      ASSERT_EQ(placed.size(), 1u) << "moves and size changes of the window for one WM_DPICHANGED";
      EXPECT_EQ(placed[0].x, asked.left);
      EXPECT_EQ(placed[0].y, asked.top);
      EXPECT_EQ(placed[0].cx, asked.right - asked.left);
      EXPECT_EQ(placed[0].cy, asked.bottom - asked.top);
      EXPECT_TRUE(EqualRect(&frame, &asked))
          << "the window's bounds: " << frame.left << "," << frame.top << " " << frame.right << "," << frame.bottom;
      EXPECT_EQ(form.Left(), asked.left) << "the form's place is the window's";
      EXPECT_EQ(form.Top(), asked.top);
      if (c.suggestion != Suggestion::kTooSmall) {
        EXPECT_EQ(client.right, Scaled(450, dpi));
        EXPECT_EQ(client.bottom, Scaled(300, dpi));
      }
      ExpectEveryControlInside(form, client, dpi, c.suggestion == Suggestion::kTooSmall ? Fit::kFitted : Fit::kFull);
      // The icons follow the screen, not the fitted layout.
      const SIZE small_icon = IconSize(main, ICON_SMALL);
      EXPECT_EQ(small_icon.cx, SmallIconSizeFor(dpi)) << "small icon";
    });
  }
}

// The form window given the focus itself (as after a system dialog) passes it
// on to the control it remembers.
TEST(FormFocus, TheWindowGivenTheFocusPassesItToTheControlItRemembers) {
  struct Case {
    const char* name;
    bool left_from_the_log;
  };
  const Case cases[] = {{"nothing remembered yet: where the tab cycle starts", false},
                        {"the log, which had it when the window was last left", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MainFormFixture f;
    f.Create();
    f.ShowAndLook([&] {
      const HWND main = f.Main();
      const HWND log = MainFormFixture::Handle(*f.form->mLogger);
      HWND expected = MainFormFixture::Handle(*f.form->BtnTest);
      if (c.left_from_the_log) {
        SetFocus(log);
        const HWND other = CreateWindowExW(0, L"STATIC", L"another window", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50,
                                           nullptr, nullptr, nullptr, nullptr);
        SetActiveWindow(other);
        ASSERT_NE(GetActiveWindow(), main);
        DestroyWindow(other);
        SetActiveWindow(main);
        expected = log;
      }
      ASSERT_EQ(GetActiveWindow(), main);
      SetFocus(main);
      EXPECT_EQ(GetFocus(), expected);
    });
  }
}

// Sets the system's message font to `height` (lfHeight at the system's
// resolution), as the person's text size does, telling every window; the
// font found at first is always put back, however the test ends.
class ScopedMessageFont {
 public:
  ScopedMessageFont() {
    saved_.cbSize = sizeof saved_;
    saved_ok_ = SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof saved_, &saved_, 0) != FALSE;
    EXPECT_TRUE(saved_ok_) << "the message font could not be read";
  }
  ~ScopedMessageFont() {
    if (saved_ok_ && changed_) Apply(saved_);
  }
  ScopedMessageFont(const ScopedMessageFont&) = delete;
  ScopedMessageFont& operator=(const ScopedMessageFont&) = delete;

  bool Set(LONG height) {
    if (!saved_ok_) return false;
    NONCLIENTMETRICSW metrics = saved_;
    metrics.lfMessageFont.lfHeight = height;
    changed_ = true;
    return Apply(metrics);
  }

 private:
  static bool Apply(NONCLIENTMETRICSW metrics) {
    return SystemParametersInfoW(SPI_SETNONCLIENTMETRICS, sizeof metrics, &metrics,
                                 SPIF_UPDATEINIFILE | SPIF_SENDCHANGE) != FALSE;
  }
  NONCLIENTMETRICSW saved_{};
  bool saved_ok_ = false;
  bool changed_ = false;
};

LONG MessageFontHeight() {
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
  return metrics.lfMessageFont.lfHeight;
}

// The window laid out for the message font of `message_height` (lfHeight) on
// this screen, by the rule a dialog's units follow, fitted to the work area.
int LayoutForTheText(HWND main, LONG message_height) {
  const gui::TextDpi text = gui::TextPixelsPerInch(gui::ScreenDpi{StartPixelsPerInch()},
                                                   message_height < 0 ? -message_height : message_height);
  const RECT work = WorkAreaOf(main);
  const SIZE thickness = FrameThicknessOf(main);
  return gui::FittingPixelsPerInch({450, 300}, {thickness.cx, thickness.cy},
                                   {work.right - work.left, work.bottom - work.top}, text.value);
}
void ExpectLaidOutForTheText(TFormMain& form, HWND main, LONG message_height, const std::string& at) {
  const int dpi = StartPixelsPerInch();
  const gui::TextDpi text =
      gui::TextPixelsPerInch(gui::ScreenDpi{dpi}, message_height < 0 ? -message_height : message_height);
  const int layout = LayoutForTheText(main, message_height);
  const int font_dpi = gui::FontPixelsPerInch(gui::LayoutDpi{layout}, gui::ScreenDpi{dpi}, text);
  const RECT work = WorkAreaOf(main);
  RECT client{}, frame{};
  GetClientRect(main, &client);
  GetWindowRect(main, &frame);
  EXPECT_EQ(client.right, Scaled(450, layout)) << "client width" << at;
  EXPECT_EQ(client.bottom, Scaled(300, layout)) << "client height" << at;
  EXPECT_TRUE(frame.left >= work.left && frame.top >= work.top && frame.right <= work.right &&
              frame.bottom <= work.bottom)
      << "the window sticks out of the work area" << at;
  EXPECT_EQ(form.Left(), frame.left) << at;
  EXPECT_EQ(form.Top(), frame.top) << at;
  const LONG edge = GetSystemMetrics(SM_CYEDGE);
  struct Shown {
    const TControl* control;
    LONG inner;  // what the control's own drawing takes from its height
  };
  for (const Shown& shown : {Shown{form.BtnTest, 2 * edge}, Shown{form.LabelCopyright, 0}, Shown{form.mLogger, 0}}) {
    const HWND control = MainFormFixture::Handle(*shown.control);
    const std::string name = shown.control->Name() + at;
    const RECT r = BoundsOnParent(control);
    EXPECT_EQ(r.bottom - r.top, Scaled(shown.control->Height(), layout)) << name << " height";
    EXPECT_NEAR(FontHeightOf(control), MulDiv(message_height, font_dpi, dpi), 1) << name << " font";
    RECT inside{};
    GetClientRect(control, &inside);
    EXPECT_LE(FontMetricsOf(control).tmHeight, inside.bottom - shown.inner) << name << ": its text is taller than it";
  }
}

// The person's text size, raised and lowered while the program runs: the
// controls take the new font and grow with it as a dialog's units do, in
// one move of the window, keeping what the person had, the log at its end too.
TEST(ScreenDpiTextSize, FollowedWhileRunningKeepingWhatThePersonHad) {
  const int dpi = StartPixelsPerInch();
  for (const LogPlace place : {LogPlace::kMiddle, LogPlace::kEnd}) {
    SCOPED_TRACE(NameOf(place));
    MainFormFixture f;
    TFormMain& form = *f.form;
    f.Create();
    const HWND main = f.Main();
    const HWND log = MainFormFixture::Handle(*form.mLogger);
    f.ShowAndLook([&] {
      const LogState log_before = FillScrollAndSelect(form, log, place);
      const LRESULT column_before = FirstVisibleColumn(log);
      const std::vector<HWND> order_before = ZOrderOf(main);
      ScopedMessageFont font;
      for (const int pixels : {16, 24, 11}) {
        const std::string at = " with a " + std::to_string(pixels) + "-pixel font at " + std::to_string(dpi);
        FrameWatch watch;
        SetWindowSubclass(main, FrameWatch::Procedure, 1, reinterpret_cast<DWORD_PTR>(&watch));
        ASSERT_TRUE(font.Set(MulDiv(-pixels, dpi, 96))) << "SystemParametersInfo refused the font" << at;
        Pump();
        RemoveWindowSubclass(main, FrameWatch::Procedure, 1);
        EXPECT_EQ(watch.placed.size(), 1u) << "moves and size changes of the window" << at;
        ExpectLaidOutForTheText(form, main, MessageFontHeight(), at);
        ExpectTheLogAsLeft(log, log_before, column_before, at);
        EXPECT_EQ(GetFocus(), log) << "focus" << at;
        EXPECT_TRUE(ZOrderOf(main) == order_before) << "the controls' order" << at;
      }
    });
  }
}

// The text size or the resolution changed while the window is minimised, by
// its own minimise command or by another program: the window keeps its
// place meanwhile, and is laid out for its restored frame as it comes back,
// every control inside the client area, keeping the log.
TEST(ScreenDpiTextSize, AChangeWhileMinimisedIsLaidOutOnRestore) {
  const int dpi = StartPixelsPerInch();
  enum class Change { kTextSize, kResolution };
  struct Case {
    const char* name;
    void (*minimise)(HWND main);
    Change change;
  };
  const auto by_its_command = [](HWND main) { SendMessageW(main, WM_SYSCOMMAND, SC_MINIMIZE, 0); };
  const auto by_another_program = [](HWND main) {
    FromAnotherThread([main] {
      ShowWindow(main, SW_MINIMIZE);
      return true;
    });
  };
  const Case cases[] = {
      {"its minimise command, then a 16-pixel font", by_its_command, Change::kTextSize},
      {"minimised by another program, then a 16-pixel font", by_another_program, Change::kTextSize},
      {"its minimise command, then 144 pixels per inch", by_its_command, Change::kResolution},
      {"minimised by another program, then 144 pixels per inch", by_another_program, Change::kResolution},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MainFormFixture f;
    TFormMain& form = *f.form;
    f.Create();
    const HWND main = f.Main();
    const HWND log = MainFormFixture::Handle(*form.mLogger);
    f.ShowAndLook([&] {
      const LogState log_before = FillScrollAndSelect(form, log, LogPlace::kEnd);
      const LRESULT column_before = FirstVisibleColumn(log);
      RECT restored{};
      GetWindowRect(main, &restored);
      const SIZE thickness = FrameThicknessOf(main);
      c.minimise(main);
      Pump();
      ASSERT_TRUE(IsIconic(f.backend->ApplicationHandle())) << "the application was not minimised";
      EXPECT_EQ(form.Left(), restored.left) << "Left while minimised: the restored place";
      EXPECT_EQ(form.Top(), restored.top) << "Top while minimised: the restored place";

      ScopedMessageFont font;
      if (c.change == Change::kTextSize) {
        ASSERT_TRUE(font.Set(MulDiv(-16, dpi, 96)));
      } else {
        // Suggested for the restored frame, as Windows would for a move to another monitor.
        RECT suggested{restored.left, restored.top, restored.left + Scaled(450, 144) + thickness.cx,
                       restored.top + Scaled(300, 144) + thickness.cy};
        SendMessageW(main, WM_DPICHANGED, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&suggested));
      }
      Pump();
      // Moved inside the work area, where the larger layout needs it, or not moved at all.
      const POINT restored_to = RestoredPlaceOf(main);
      EXPECT_EQ(form.Left(), restored_to.x) << "Left after the change, while minimised: the restored place";
      EXPECT_EQ(form.Top(), restored_to.y) << "Top after the change, while minimised: the restored place";

      // What the taskbar entry sends.
      SendMessageW(f.backend->ApplicationHandle(), WM_SYSCOMMAND, SC_RESTORE, 0);
      Pump();
      ASSERT_FALSE(IsIconic(main)) << "the window was not restored";
      const int layout = c.change == Change::kTextSize ? LayoutForTheText(main, MessageFontHeight()) : 144;
      RECT client{}, frame{};
      GetClientRect(main, &client);
      GetWindowRect(main, &frame);
      EXPECT_EQ(client.right, Scaled(450, layout)) << "client width";
      EXPECT_EQ(client.bottom, Scaled(300, layout)) << "client height";
      EXPECT_EQ(form.Left(), frame.left) << "the form's place is the window's";
      EXPECT_EQ(form.Top(), frame.top);
      ExpectEveryControlInside(form, client, layout, Fit::kFull);
      ExpectTheLogAsLeft(log, log_before, column_before, " after the restore");
    });
  }
}

TEST(ScreenDpiTextSize, FollowedAtStartUp) {
  const int dpi = StartPixelsPerInch();
  ScopedMessageFont font;
  ASSERT_TRUE(font.Set(MulDiv(-16, dpi, 96)));
  MainFormFixture f;
  f.Create();
  f.ShowAndLook([&] { ExpectLaidOutForTheText(*f.form, f.Main(), MessageFontHeight(), " at start-up"); });
}

}  // namespace
