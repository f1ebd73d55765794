#pragma once
// The program tells Windows, before its first window, that it lays itself
// out for each screen's pixels per inch: Windows then draws it at the
// screen's own resolution instead of stretching a 96-DPI picture of it.

#include <windows.h>

#include <shellscalingapi.h>

namespace gui::win32 {

// The calls that declare it, each null where this Windows lacks it.
struct DpiAwarenessCalls {
  // user32, Windows 10 1703 and later: per-monitor v2, or v1.
  decltype(&SetProcessDpiAwarenessContext) set_context = nullptr;
  // shcore, Windows 8.1 and later: per-monitor v1.
  decltype(&SetProcessDpiAwareness) set_awareness = nullptr;
  // user32, Windows Vista and later: the system's DPI only.
  decltype(&SetProcessDPIAware) set_aware = nullptr;
};

// What Windows accepted.
enum class DpiAwareness { kPerMonitorV2, kPerMonitor, kSystem, kNone };

// The system's calls, looked up at run time so that the program still starts
// where they are missing. shcore is loaded only where user32 lacks the
// newest call (Windows 8.1 to 10 1607).
DpiAwarenessCalls SystemDpiAwarenessCalls();

// Declares the most the calls offer: per-monitor v2, then v1, then the
// system's DPI, each tried when the one before is missing or refused. A
// refusal is no failure (the awareness may be set already, by the system or a
// compatibility setting): the windows then report what they have.
DpiAwareness DeclareDpiAwareness(const DpiAwarenessCalls& calls);

// Where the back end takes the calls from at start-up: SystemDpiAwarenessCalls,
// or a test's own.
extern DpiAwarenessCalls (*startup_dpi_awareness_calls)();

}  // namespace gui::win32
