/*
 * Finds which DPI-awareness calls this Windows offers and declares the strongest one it accepts.
 * startup_dpi_awareness_calls points at that lookup, so a test can hand in its own calls.
 */
#include "gui/backends/win32/win32_dpi_awareness.h"

#include "gui/backends/win32/win32_dpi.h"

namespace gui::win32 {

DpiAwarenessCalls (*startup_dpi_awareness_calls)() = SystemDpiAwarenessCalls;

DpiAwarenessCalls SystemDpiAwarenessCalls() {
  DpiAwarenessCalls calls;
  const HMODULE user32 = GetModuleHandleW(L"user32.dll");
  calls.set_context = FindFunction<decltype(calls.set_context)>(user32, "SetProcessDpiAwarenessContext");
  calls.set_aware = FindFunction<decltype(calls.set_aware)>(user32, "SetProcessDPIAware");
  // A null shcore handle leaves set_awareness null, because FindFunction checks the module.
  if (calls.set_context == nullptr) {
    // From the system folder only. Kept loaded: the process's awareness is its own from now on.
    const HMODULE shcore = LoadLibraryExW(L"shcore.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    calls.set_awareness = FindFunction<decltype(calls.set_awareness)>(shcore, "SetProcessDpiAwareness");
  }
  return calls;
}

DpiAwareness DeclareDpiAwareness(const DpiAwarenessCalls& calls) {
  // If v2 is refused, v1 is tried through the same call. The shcore call runs only when both fail
  // or the call is missing.
  if (calls.set_context != nullptr) {
    if (calls.set_context(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2)) return DpiAwareness::kPerMonitorV2;
    if (calls.set_context(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE)) return DpiAwareness::kPerMonitor;
  }
  if (calls.set_awareness != nullptr && SUCCEEDED(calls.set_awareness(PROCESS_PER_MONITOR_DPI_AWARE))) {
    return DpiAwareness::kPerMonitor;
  }
  // kNone when every call is missing or refused; the caller carries on either way.
  if (calls.set_aware != nullptr && calls.set_aware()) return DpiAwareness::kSystem;
  return DpiAwareness::kNone;
}

}  // namespace gui::win32
