/*
 * Gives pixels per inch and system sizes for a window. It prefers the per-DPI user32 calls held in
 * per_window_dpi_calls, and otherwise scales the process-wide values by their ratio to
 * SystemPixelsPerInch. Every function here reads per_window_dpi_calls at each call, so a test that
 * swaps it in changes them all.
 */
#include "gui/backends/win32/win32_dpi.h"

#include "gui/backends/win32/win32_error.h"

namespace gui::win32 {

PerWindowDpiCalls SystemPerWindowDpiCalls() {
  const HMODULE user32 = GetModuleHandleW(L"user32.dll");
  PerWindowDpiCalls calls;
  calls.dpi_for_window = FindFunction<decltype(calls.dpi_for_window)>(user32, "GetDpiForWindow");
  calls.metrics_for_dpi = FindFunction<decltype(calls.metrics_for_dpi)>(user32, "GetSystemMetricsForDpi");
  calls.parameters_for_dpi = FindFunction<decltype(calls.parameters_for_dpi)>(user32, "SystemParametersInfoForDpi");
  calls.monitor_info = GetMonitorInfoW;
  return calls;
}

// The lookup runs once, as the program starts.
PerWindowDpiCalls per_window_dpi_calls = SystemPerWindowDpiCalls();

int SystemPixelsPerInch() {
  const HDC screen = GetDC(nullptr);
  if (screen == nullptr) ThrowLastError("screen: cannot read its pixels per inch: GetDC failed");
  const int pixels_per_inch = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  return pixels_per_inch;
}

int WindowPixelsPerInch(HWND window) {
  if (per_window_dpi_calls.dpi_for_window != nullptr) {
    // A zero result counts as no answer and falls back to the system's value.
    if (const UINT pixels_per_inch = per_window_dpi_calls.dpi_for_window(window); pixels_per_inch != 0) {
      return static_cast<int>(pixels_per_inch);
    }
  }
  return SystemPixelsPerInch();
}

int SystemMetricFor(int index, int pixels_per_inch) {
  if (per_window_dpi_calls.metrics_for_dpi != nullptr)
    return per_window_dpi_calls.metrics_for_dpi(index, static_cast<UINT>(pixels_per_inch));
  // For example, a metric of 20 at a system 96, asked for 144, gives MulDiv(20, 144, 96) = 30.
  return MulDiv(GetSystemMetrics(index), pixels_per_inch, SystemPixelsPerInch());
}

LOGFONTW MessageFontFor(int pixels_per_inch) {
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  if (per_window_dpi_calls.parameters_for_dpi != nullptr) {
    if (!per_window_dpi_calls.parameters_for_dpi(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0,
                                                 static_cast<UINT>(pixels_per_inch))) {
      ThrowLastError("message font: cannot be read: SystemParametersInfoForDpi failed");
    }
    return metrics.lfMessageFont;
  }
  if (!SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) {
    ThrowLastError("message font: cannot be read: SystemParametersInfo failed");
  }
  // Only the height is scaled: -12 at 96 becomes -24 at 192. The ForDpi branch above returns a
  // font already made for that resolution.
  metrics.lfMessageFont.lfHeight = MulDiv(metrics.lfMessageFont.lfHeight, pixels_per_inch, SystemPixelsPerInch());
  return metrics.lfMessageFont;
}

}  // namespace gui::win32
