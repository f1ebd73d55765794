// The sizes the back end asks for per window: where Windows lacks the calls
// for them (before Windows 10 1607) the system's own values are scaled; where
// a window's screen differs from the system's, or its work area lies away
// from the screen's corner, the window follows its own screen. Wine has the
// calls and one screen at the system's resolution, so the tests put their
// own calls in place of the system's.
#include <windows.h>

#include <gtest/gtest.h>

#include "gui/backends/win32/win32_dpi.h"
#include "tests/win32_backend/backend_fixture.h"

namespace {

using namespace gui;
using namespace gui::backend_test;
using win32::PerWindowDpiCalls;

// Puts `calls` in place of the system's for its lifetime.
class ScopedCalls {
 public:
  explicit ScopedCalls(const PerWindowDpiCalls& calls) : saved_(win32::per_window_dpi_calls) {
    win32::per_window_dpi_calls = calls;
  }
  ~ScopedCalls() { win32::per_window_dpi_calls = saved_; }
  ScopedCalls(const ScopedCalls&) = delete;
  ScopedCalls& operator=(const ScopedCalls&) = delete;

 private:
  PerWindowDpiCalls saved_;
};

int SystemDpi() { return win32::SystemPixelsPerInch(); }

LOGFONTW SystemMessageFont() {
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
  return metrics.lfMessageFont;
}

TEST(PerWindowDpi, WithoutTheCallsScalesTheSystemsOwnValues) {
  const ScopedCalls calls(PerWindowDpiCalls{nullptr, nullptr, nullptr, GetMonitorInfoW});
  const int system = SystemDpi();
  const HWND window = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(win32::WindowPixelsPerInch(window), system) << "a window's resolution: the system's";
  DestroyWindow(window);
  for (const int dpi : {96, 144, 192}) {
    SCOPED_TRACE(std::to_string(dpi) + " pixels per inch");
    for (const int metric : {SM_CXSMICON, SM_CXICON, SM_CYCAPTION}) {
      EXPECT_EQ(win32::SystemMetricFor(metric, dpi), MulDiv(GetSystemMetrics(metric), dpi, system)) << metric;
    }
    const LOGFONTW font = win32::MessageFontFor(dpi);
    EXPECT_EQ(font.lfHeight, MulDiv(SystemMessageFont().lfHeight, dpi, system)) << "the font's height";
    EXPECT_STREQ(font.lfFaceName, SystemMessageFont().lfFaceName);
  }
}

// What a window on a second monitor reports: its own resolution and work area.
struct Monitor {
  UINT dpi = 96;
  RECT work{};
};
Monitor g_monitor;

UINT WINAPI DpiForWindow(HWND) { return g_monitor.dpi; }
int WINAPI MetricsForDpi(int index, UINT dpi) {
  return MulDiv(GetSystemMetrics(index), static_cast<int>(dpi), SystemDpi());
}
BOOL WINAPI ParametersForDpi(UINT action, UINT size, PVOID value, UINT, UINT dpi) {
  if (!SystemParametersInfoW(action, size, value, 0)) return FALSE;
  if (action == SPI_GETNONCLIENTMETRICS) {
    auto& metrics = *static_cast<NONCLIENTMETRICSW*>(value);
    metrics.lfMessageFont.lfHeight = MulDiv(metrics.lfMessageFont.lfHeight, static_cast<int>(dpi), SystemDpi());
  }
  return TRUE;
}
BOOL WINAPI MonitorInfo(HMONITOR monitor, LPMONITORINFO info) {
  if (!GetMonitorInfoW(monitor, info)) return FALSE;
  info->rcMonitor = {g_monitor.work.left, 0, g_monitor.work.right, g_monitor.work.bottom + 40};
  info->rcWork = g_monitor.work;
  return TRUE;
}

LONG FontHeightOf(HWND control) {
  LOGFONTW font{};
  GetObjectW(reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)), sizeof font, &font);
  return font.lfHeight;
}

// A window made on a monitor whose resolution is not the system's, with a
// work area away from the screen's corner: laid out for that monitor, its
// font made for it, and placed inside that work area.
TEST(PerWindowDpi, AWindowMadeOnAnotherMonitorFollowsThatMonitor) {
  struct Case {
    const char* name;
    UINT dpi;
    RECT work;
    TPosition position;
    POINT expected;  // the frame's top left corner; -1 for centred in the work area
  };
  const Case cases[] = {
      {"taskbar on the left, at 144", 144, {60, 0, 1024, 768}, TPosition::poDesigned, {60, 0}},
      {"taskbar at the top, at 120", 120, {0, 40, 1024, 768}, TPosition::poDesigned, {0, 40}},
      {"a second monitor at x = 1920, at 192, centred",
       192,
       {1920, 0, 3840, 1040},
       TPosition::poScreenCenter,
       {-1, -1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_monitor = {c.dpi, c.work};
    const ScopedCalls calls(PerWindowDpiCalls{DpiForWindow, MetricsForDpi, ParametersForDpi, MonitorInfo});
    Fixture f;
    f.form->SetPosition(c.position);
    auto& button = f.Add<TButton>("Button", 8, 8, 100, 25);
    f.Create();
    const HWND main = f.Main();
    RECT client{}, frame{};
    GetClientRect(main, &client);
    GetWindowRect(main, &frame);
    const int dpi = static_cast<int>(c.dpi);
    EXPECT_EQ(client.right, MulDiv(320, dpi, 96));
    EXPECT_EQ(client.bottom, MulDiv(240, dpi, 96));
    RECT r{};
    GetWindowRect(Fixture::Handle(button), &r);
    EXPECT_EQ(r.right - r.left, MulDiv(100, dpi, 96)) << "the button's width";
    EXPECT_EQ(FontHeightOf(Fixture::Handle(button)), MulDiv(SystemMessageFont().lfHeight, dpi, SystemDpi()))
        << "the font made for the monitor";
    const LONG width = frame.right - frame.left, height = frame.bottom - frame.top;
    const POINT expected = c.expected.x >= 0 ? c.expected
                                             : POINT{c.work.left + (c.work.right - c.work.left - width) / 2,
                                                     c.work.top + (c.work.bottom - c.work.top - height) / 2};
    EXPECT_EQ(frame.left, expected.x);
    EXPECT_EQ(frame.top, expected.y);
    EXPECT_EQ(f.form->Left(), frame.left) << "the form's place is the window's";
    EXPECT_EQ(f.form->Top(), frame.top);
  }
}

}  // namespace
