#include "gui/backends/win32/win32_dpi.h"

#include "gui/backends/win32/win32_error.h"

namespace gui::win32 {
namespace {

using GetDpiForWindowCall = UINT(WINAPI*)(HWND);
using GetSystemMetricsForDpiCall = int(WINAPI*)(int, UINT);
using SystemParametersInfoForDpiCall = BOOL(WINAPI*)(UINT, UINT, PVOID, UINT, UINT);

// user32's, Windows 10 1607 and later; looked up once.
struct PerWindowCalls {
  GetDpiForWindowCall dpi_for_window = nullptr;
  GetSystemMetricsForDpiCall metrics_for_dpi = nullptr;
  SystemParametersInfoForDpiCall parameters_for_dpi = nullptr;
};

const PerWindowCalls& Calls() {
  static const PerWindowCalls calls = [] {
    const HMODULE user32 = GetModuleHandleW(L"user32.dll");
    return PerWindowCalls{FindFunction<GetDpiForWindowCall>(user32, "GetDpiForWindow"),
                          FindFunction<GetSystemMetricsForDpiCall>(user32, "GetSystemMetricsForDpi"),
                          FindFunction<SystemParametersInfoForDpiCall>(user32, "SystemParametersInfoForDpi")};
  }();
  return calls;
}

}  // namespace

int SystemPixelsPerInch() {
  const HDC screen = GetDC(nullptr);
  if (screen == nullptr) ThrowLastError("screen: cannot read its pixels per inch: GetDC failed");
  const int pixels_per_inch = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  return pixels_per_inch;
}

int WindowPixelsPerInch(HWND window) {
  if (Calls().dpi_for_window != nullptr) {
    if (const UINT pixels_per_inch = Calls().dpi_for_window(window); pixels_per_inch != 0) {
      return static_cast<int>(pixels_per_inch);
    }
  }
  return SystemPixelsPerInch();
}

int SystemMetricFor(int index, int pixels_per_inch) {
  if (Calls().metrics_for_dpi != nullptr) return Calls().metrics_for_dpi(index, static_cast<UINT>(pixels_per_inch));
  return MulDiv(GetSystemMetrics(index), pixels_per_inch, SystemPixelsPerInch());
}

LOGFONTW MessageFontFor(int pixels_per_inch) {
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  if (Calls().parameters_for_dpi != nullptr) {
    if (!Calls().parameters_for_dpi(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0,
                                    static_cast<UINT>(pixels_per_inch))) {
      ThrowLastError("message font: cannot be read: SystemParametersInfoForDpi failed");
    }
    return metrics.lfMessageFont;
  }
  if (!SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) {
    ThrowLastError("message font: cannot be read: SystemParametersInfo failed");
  }
  metrics.lfMessageFont.lfHeight = MulDiv(metrics.lfMessageFont.lfHeight, pixels_per_inch, SystemPixelsPerInch());
  return metrics.lfMessageFont;
}

}  // namespace gui::win32
