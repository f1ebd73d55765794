// The program declares itself aware of each screen's DPI before its first
// window, falling back to the older declarations in order. Wine accepts none
// of them (it treats every process as per-monitor aware already), so the
// tests put their own calls in place of the system's and check what the
// program asks for, in what order, and when.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "gui/backends/win32/win32_dpi_awareness.h"
#include "gui/core/application.h"
#include "gui/core/backend.h"
#include "tests/win32_backend/message_box_watcher.h"

namespace {

using gui::win32::DeclareDpiAwareness;
using gui::win32::DpiAwareness;
using gui::win32::DpiAwarenessCalls;

// What the substituted calls accept, and what they and the window hook saw, in order.
struct Answers {
  bool per_monitor_v2 = false;
  bool per_monitor = false;  // the same call's
  bool shcore_per_monitor = false;
  bool system = false;
};
Answers g_answers;
std::vector<std::string> g_seen;

BOOL WINAPI SetContext(DPI_AWARENESS_CONTEXT context) {
  if (context == DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2) {
    g_seen.emplace_back("context per-monitor v2");
    return g_answers.per_monitor_v2 ? TRUE : FALSE;
  }
  if (context == DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE) {
    g_seen.emplace_back("context per-monitor");
    return g_answers.per_monitor ? TRUE : FALSE;
  }
  g_seen.emplace_back("context other");
  return FALSE;
}

HRESULT WINAPI SetAwareness(PROCESS_DPI_AWARENESS awareness) {
  g_seen.emplace_back(awareness == PROCESS_PER_MONITOR_DPI_AWARE ? "shcore per-monitor" : "shcore other");
  return awareness == PROCESS_PER_MONITOR_DPI_AWARE && g_answers.shcore_per_monitor ? S_OK : E_ACCESSDENIED;
}

BOOL WINAPI SetAware() {
  g_seen.emplace_back("system");
  return g_answers.system ? TRUE : FALSE;
}

constexpr DpiAwarenessCalls kAllCalls{SetContext, SetAwareness, SetAware};
// What Windows 10 1703 and later, and Wine, have: no shcore call looked up.
constexpr DpiAwarenessCalls kNewestAndOldest{SetContext, nullptr, SetAware};

using Seen = std::vector<std::string>;

TEST(DpiAwareness, FallsBackInOrderWhenACallIsMissingOrRefused) {
  struct Case {
    const char* name;
    DpiAwarenessCalls calls;
    Answers answers;
    Seen asked;
    DpiAwareness declared;
  };
  const DpiAwarenessCalls before_1703{nullptr, SetAwareness, SetAware};
  const DpiAwarenessCalls before_8_1{nullptr, nullptr, SetAware};
  const Case cases[] = {
      {"per-monitor v2 accepted",
       kAllCalls,
       {true, true, true, true},
       {"context per-monitor v2"},
       DpiAwareness::kPerMonitorV2},
      {"v2 refused, v1 accepted",
       kAllCalls,
       {false, true, true, true},
       {"context per-monitor v2", "context per-monitor"},
       DpiAwareness::kPerMonitor},
      {"both contexts refused, shcore's accepted",
       kAllCalls,
       {false, false, true, true},
       {"context per-monitor v2", "context per-monitor", "shcore per-monitor"},
       DpiAwareness::kPerMonitor},
      {"both contexts refused (as Wine does), system-aware accepted",
       kNewestAndOldest,
       {false, false, false, true},
       {"context per-monitor v2", "context per-monitor", "system"},
       DpiAwareness::kSystem},
      {"no context call: shcore's per-monitor",
       before_1703,
       {true, true, true, true},
       {"shcore per-monitor"},
       DpiAwareness::kPerMonitor},
      {"no context call, shcore's refused",
       before_1703,
       {true, true, false, true},
       {"shcore per-monitor", "system"},
       DpiAwareness::kSystem},
      {"only the oldest call", before_8_1, {true, true, true, true}, {"system"}, DpiAwareness::kSystem},
      {"every call refused: the program carries on",
       kAllCalls,
       {false, false, false, false},
       {"context per-monitor v2", "context per-monitor", "shcore per-monitor", "system"},
       DpiAwareness::kNone},
      {"no call at all", DpiAwarenessCalls{}, {true, true, true, true}, {}, DpiAwareness::kNone},
  };
  for (const Case& c : cases) {
    g_answers = c.answers;
    g_seen.clear();
    EXPECT_EQ(DeclareDpiAwareness(c.calls), c.declared) << c.name;
    EXPECT_EQ(g_seen, c.asked) << c.name;
  }
}

// The newest call is Windows 10 1703's and Wine's; shcore's is not looked up
// where it is there.
TEST(DpiAwareness, TheSystemsCallsAreLookedUpInUser32) {
  const HMODULE user32 = GetModuleHandleW(L"user32.dll");
  const DpiAwarenessCalls calls = gui::win32::SystemDpiAwarenessCalls();
  EXPECT_EQ(reinterpret_cast<void*>(calls.set_context),
            reinterpret_cast<void*>(GetProcAddress(user32, "SetProcessDpiAwarenessContext")));
  EXPECT_TRUE(calls.set_context != nullptr) << "SetProcessDpiAwarenessContext";
  EXPECT_EQ(reinterpret_cast<void*>(calls.set_aware),
            reinterpret_cast<void*>(GetProcAddress(user32, "SetProcessDPIAware")));
  EXPECT_TRUE(calls.set_awareness == nullptr) << "shcore's call, looked up although user32 has the newest";
}

// The declaration counts for the windows made after it only: it comes before
// the program's first window, and before a failure's message box when the
// back end could not start.
LRESULT CALLBACK RecordWindows(int code, WPARAM wparam, LPARAM lparam) {
  if (code == HCBT_CREATEWND) g_seen.emplace_back("window");
  return CallNextHookEx(nullptr, code, wparam, lparam);
}

TEST(DpiAwareness, IsDeclaredBeforeTheFirstWindow) {
  struct Case {
    const char* name;
    void (*start)();
  };
  const Case cases[] = {
      {"the program's start",
       [] {
         gui::TApplication application;  // with the back end linked in, as the program has it
         application.SetTitle("DPI test");
         application.Initialize();
       }},
      {"a failure with no back end",
       [] {
         gui::backend_test::MessageBoxWatcher watcher;
         gui::ShowFailureWithoutBackend("DPI test", "the window system could not be started");
         EXPECT_EQ(watcher.Stop().size(), static_cast<std::size_t>(1)) << "message boxes shown";
       }},
  };
  struct Restore {
    ~Restore() { gui::win32::startup_dpi_awareness_calls = gui::win32::SystemDpiAwarenessCalls; }
  } restore;
  gui::win32::startup_dpi_awareness_calls = [] { return kNewestAndOldest; };
  for (const Case& c : cases) {
    g_answers = {false, false, false, true};  // as under Wine, where the newer ones are refused
    g_seen.clear();
    const HHOOK hook = SetWindowsHookExW(WH_CBT, RecordWindows, nullptr, GetCurrentThreadId());
    ASSERT_TRUE(hook != nullptr) << "SetWindowsHookEx";
    c.start();
    UnhookWindowsHookEx(hook);
    const auto first_window = std::find(g_seen.begin(), g_seen.end(), "window");
    ASSERT_TRUE(first_window != g_seen.end()) << c.name << ": no window made";
    EXPECT_EQ(Seen(g_seen.begin(), first_window), Seen({"context per-monitor v2", "context per-monitor", "system"}))
        << c.name << ": what was declared before the first window";
  }
}

}  // namespace
