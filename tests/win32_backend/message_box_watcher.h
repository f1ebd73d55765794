// Watches a thread's message boxes from a second thread, as a person would
// read them, and answers each one OK.
#pragma once

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/win32_backend/backend_fixture.h"

namespace gui::backend_test {

class MessageBoxWatcher {
 public:
  struct Seen {
    std::wstring caption;
    std::wstring text;
    HWND owner = nullptr;
    bool main_enabled = false;  // the person could still work in the main window
    bool foreground = false;    // in front of every program within two seconds
  };

  // Watches this thread. With the program's main window given, sees whether
  // it takes input while a box shows, and closes it once a box is answered:
  // a run that ends once its failure was read.
  explicit MessageBoxWatcher(HWND main = nullptr) : watched_thread_(GetCurrentThreadId()), main_(main) {
    stop_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    thread_ = CreateThread(nullptr, 0, &Watch, this, 0, nullptr);
  }
  ~MessageBoxWatcher() {
    Stop();
    CloseHandle(stop_);
  }
  MessageBoxWatcher(const MessageBoxWatcher&) = delete;
  MessageBoxWatcher& operator=(const MessageBoxWatcher&) = delete;

  // Ends the watching; what was seen, in order.
  const std::vector<Seen>& Stop() {
    if (thread_ != nullptr) {
      SetEvent(stop_);
      WaitForSingleObject(thread_, INFINITE);
      CloseHandle(thread_);
      thread_ = nullptr;
    }
    return seen_;
  }

 private:
  static DWORD WINAPI Watch(void* parameter) {
    auto* self = static_cast<MessageBoxWatcher*>(parameter);
    while (WaitForSingleObject(self->stop_, 20) == WAIT_TIMEOUT) {
      EnumThreadWindows(self->watched_thread_, &Look, reinterpret_cast<LPARAM>(self));
    }
    return 0;
  }

  static bool BecomesForeground(HWND window) {
    for (int waited_ms = 0; waited_ms < 2000; waited_ms += 20) {
      if (GetForegroundWindow() == window) return true;
      Sleep(20);
    }
    return GetForegroundWindow() == window;
  }

  static BOOL CALLBACK Look(HWND window, LPARAM parameter) {
    auto* self = reinterpret_cast<MessageBoxWatcher*>(parameter);
    wchar_t class_name[16] = {};
    GetClassNameW(window, class_name, 16);
    if (!IsWindowVisible(window) || std::wstring(class_name) != L"#32770") return TRUE;
    if (std::find(self->answered_.begin(), self->answered_.end(), window) != self->answered_.end()) return TRUE;
    self->answered_.push_back(window);
    constexpr int kMessageTextId = 0xFFFF;  // the static control that holds a message box's text
    Seen seen{TextOf(window), TextOf(GetDlgItem(window, kMessageTextId)), GetWindow(window, GW_OWNER),
              self->main_ != nullptr && IsWindowEnabled(self->main_) != FALSE, false};
    seen.foreground = BecomesForeground(window);
    self->seen_.push_back(seen);
    PostMessageW(window, WM_COMMAND, IDOK, 0);
    if (self->main_ != nullptr) PostMessageW(self->main_, WM_CLOSE, 0, 0);
    return TRUE;
  }

  DWORD watched_thread_;
  HWND main_;
  HANDLE stop_ = nullptr;
  HANDLE thread_ = nullptr;
  std::vector<HWND> answered_;
  std::vector<Seen> seen_;
};

}  // namespace gui::backend_test
