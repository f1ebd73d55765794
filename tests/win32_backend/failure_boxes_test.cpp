// The message boxes that tell the person of a failure, as the system shows
// them: once the program runs, owned by its main window, which waits for the
// box (disabled until it is answered); with no back end, in front of the
// program the person is working in.
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gui/backends/win32/win32_failure_without_backend.h"
#include "gui/core/backend.h"
#include "gui/core/controls.h"
#include "tests/win32_backend/backend_fixture.h"
#include "tests/win32_backend/message_box_watcher.h"

namespace {

using namespace gui;
using namespace gui::backend_test;

TEST(ShownFailures, WhileRunningTheMainWindowOwnsTheBoxAndWaitsForIt) {
  struct Case {
    const char* name;
    bool in_activation;  // shown once the activation is over
  };
  const Case cases[] = {{"a failure while the program runs", false}, {"a failure in the first activation", true}};
  for (const Case& c : cases) {
    const std::string name = std::string(c.name) + ": ";
    Fixture f;
    f.backend.reset();
    f.backend = std::make_unique<Win32Backend>();  // showing failures in message boxes of its own
    f.backend->SetApplicationTitle("Failure test");
    f.Add<TButton>("Button", 8, 8, 100, 20);
    Win32Backend& backend = *f.backend;
    bool failed = false;
    if (c.in_activation) {
      f.form->OnActivate = [&](TObject*) {
        if (!failed) backend.ShowError("Could not read the settings");
        failed = true;
      };
    }
    f.Create();
    const HWND main = f.Main();
    MessageBoxWatcher watcher(main);  // the run ends once the failure was read
    std::vector<std::function<void()>> steps;
    if (!c.in_activation) steps.emplace_back([&] { backend.ShowError("Could not read the settings"); });
    Script script(steps);
    script.Start(main);
    f.Run();
    const std::vector<MessageBoxWatcher::Seen>& seen = watcher.Stop();
    ASSERT_EQ(seen.size(), static_cast<std::size_t>(1)) << name + "message boxes shown";
    EXPECT_EQ(seen[0].text, std::wstring(L"Could not read the settings")) << name + "text";
    EXPECT_TRUE(seen[0].owner == main) << name + "the box's owner is not the main window";
    EXPECT_FALSE(seen[0].main_enabled) << name + "the main window took input while the box showed";
    EXPECT_TRUE(IsWindowEnabled(main)) << name + "the main window after the box was answered";
  }
}

// Another program, its window in the foreground.
class ForegroundHolder {
 public:
  ForegroundHolder() {
    std::wstring program(32768, L'\0');  // a checkout may lie deeper than MAX_PATH
    program.resize(GetModuleFileNameW(nullptr, program.data(), static_cast<DWORD>(program.size())));
    program = program.substr(0, program.find_last_of(L"\\/") + 1) + L"foreground_holder.exe";
    std::wstring command = L"\"" + program + L"\"";  // its path may hold spaces
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    if (!CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &started)) {
      return;
    }
    CloseHandle(started.hThread);
    process_ = started.hProcess;
    // Held once it has kept the foreground for half a second: its start is over.
    int held_ms = 0;
    for (int waited_ms = 0; waited_ms < 20000 && held_ms < 500; waited_ms += 20) {
      const HWND window = FindWindowW(L"ForegroundHolder", nullptr);
      held_ms = window != nullptr && GetForegroundWindow() == window ? held_ms + 20 : 0;
      if (held_ms >= 500) window_ = window;
      Sleep(20);
    }
  }
  ~ForegroundHolder() {
    if (process_ == nullptr) return;
    if (window_ != nullptr) PostMessageW(window_, WM_CLOSE, 0, 0);
    if (WaitForSingleObject(process_, 10000) != WAIT_OBJECT_0) TerminateProcess(process_, 1);
    CloseHandle(process_);
  }
  ForegroundHolder(const ForegroundHolder&) = delete;
  ForegroundHolder& operator=(const ForegroundHolder&) = delete;

  // Its window, once it holds the foreground; else null.
  HWND Window() const { return window_; }

 private:
  HANDLE process_ = nullptr;
  HWND window_ = nullptr;
};

// What the box was asked for: Wine brings it to the front either way, Windows
// only when asked (MB_SETFOREGROUND), its foreground lock keeping it behind else.
std::vector<UINT> g_box_styles;

int WINAPI RecordingMessageBox(HWND owner, LPCWSTR text, LPCWSTR caption, UINT style) {
  g_box_styles.push_back(style);
  return MessageBoxW(owner, text, caption, style);
}

TEST(StartUp, AFailureWithNoBackEndComesInFrontOfAnotherProgram) {
  ForegroundHolder holder;
  ASSERT_TRUE(holder.Window() != nullptr) << "the other program's window never held the foreground";
  struct Restore {
    ~Restore() { win32::failure_message_box = MessageBoxW; }
  } restore;
  win32::failure_message_box = RecordingMessageBox;
  g_box_styles.clear();
  MessageBoxWatcher watcher;
  ShowFailureWithoutBackend("Start-up test", "cannot open the display");
  const std::vector<MessageBoxWatcher::Seen>& seen = watcher.Stop();
  ASSERT_EQ(seen.size(), static_cast<std::size_t>(1)) << "message boxes shown";
  EXPECT_TRUE(seen[0].foreground) << "the box stayed behind the program in the foreground";
  ASSERT_EQ(g_box_styles.size(), static_cast<std::size_t>(1)) << "message boxes asked for";
  EXPECT_TRUE(g_box_styles[0] & MB_SETFOREGROUND) << "the box was not asked to come to the front";
}

}  // namespace
