#pragma once
// Pixels per inch as each window has them, and the system's sizes for them.
// The calls that give them per window are looked up at run time: the
// program still starts on a Windows that lacks them, with the system's one
// resolution for every window.

#include <windows.h>

namespace gui::win32 {

// The function `name` of `module`, looked up at run time: nullptr where the
// module or the function is missing.
template <class Function>
Function FindFunction(HMODULE module, const char* name) {
  // The cast GetProcAddress needs: its result is typed for no function in particular.
  return module != nullptr ? reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)))
                           : nullptr;
}

// The calls that give sizes per window, each null where this Windows lacks it
// (GetMonitorInfo never is).
struct PerWindowDpiCalls {
  // user32, Windows 10 1607 and later.
  UINT(WINAPI* dpi_for_window)(HWND) = nullptr;
  int(WINAPI* metrics_for_dpi)(int, UINT) = nullptr;
  BOOL(WINAPI* parameters_for_dpi)(UINT, UINT, PVOID, UINT, UINT) = nullptr;
  // GetMonitorInfoW: where a window's screen and work area are.
  BOOL(WINAPI* monitor_info)(HMONITOR, LPMONITORINFO) = nullptr;
};

// The system's, looked up at run time.
PerWindowDpiCalls SystemPerWindowDpiCalls();

// The ones the back end uses: the system's, looked up as the program starts;
// a test puts its own here (and the ones it found back when it is done).
extern PerWindowDpiCalls per_window_dpi_calls;

// The screen's pixels per inch for the process as a whole.
int SystemPixelsPerInch();

// The pixels per inch of the screen `window` is on (GetDpiForWindow), else
// the system's.
int WindowPixelsPerInch(HWND window);

// GetSystemMetrics for a screen of `pixels_per_inch` (GetSystemMetricsForDpi),
// else the system's own value scaled to it.
int SystemMetricFor(int index, int pixels_per_inch);

// The font the system uses for messages, as made for a screen of
// `pixels_per_inch`. Throws Error when the system does not say.
LOGFONTW MessageFontFor(int pixels_per_inch);

}  // namespace gui::win32
