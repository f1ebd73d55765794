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
