// The program's main window told that its screen's resolution changed
// (WM_DPICHANGED, as Windows sends it when the window moves to another
// monitor or the scale changes): laid out again from the stored layout each
// time, with the font and icons for the new resolution, and nothing the
// person had lost. Wine never sends the message itself: the test does, in
// the program's thread.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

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

std::vector<HWND> ZOrderOf(HWND window) {
  std::vector<HWND> order;
  for (HWND child = GetWindow(window, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
    order.push_back(child);
  }
  return order;
}

TEST(ScreenDpiChange, LaysTheWindowOutFromItsStoredLayoutAndKeepsWhatThePersonHad) {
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
    // Enough lines to scroll, scrolled part way, a selection, the focus in the log.
    for (int i = 0; i < 60; ++i) form.mLogger->Lines().Add("line " + std::to_string(i));
    SetFocus(log);
    SendMessageW(log, EM_SETSEL, 20, 35);
    SendMessageW(log, EM_LINESCROLL, 0, 25);
    const LogState log_before = LogStateOf(log);
    const std::vector<HWND> order_before = ZOrderOf(main);
    ASSERT_GT(log_before.first_visible_line, 0) << "the log did not scroll";

    // Places where the window fits at every resolution here, so that it stays where Windows suggests.
    int left = 10;
    for (const int pixels_per_inch : {144, 120, 96, start}) {
      const std::string at = " after a change to " + std::to_string(pixels_per_inch) + " from a start at " +
                             std::to_string(start) + " pixels per inch";
      RECT suggested{left, left + 10, left + 700, left + 500};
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
      EXPECT_TRUE(LogStateOf(log) == log_before) << "the log's text, scroll position or selection changed" << at;
      EXPECT_EQ(GetFocus(), log) << "focus" << at;
      EXPECT_TRUE(ZOrderOf(main) == order_before) << "the controls' order" << at;
      left += 4;
    }
    EXPECT_EQ(FontHeightOf(log), font_at_start) << "back at the start, the font it started with";
  });
}

}  // namespace
