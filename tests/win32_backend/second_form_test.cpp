// The whole program run by the application through Run's own message loop
// on the real back end, driven from another thread as a person would. A
// second form: its keys go to its own dialog handling, it is owned by the
// main window when shown before Run, a failure in its OnActivate is shown
// once in a box of its own and repeats by itself never, and closing the main
// window ends the run with status 0 whatever the second form does. The main
// form: its OnCloseQuery may keep it, and its OnClose runs before Run returns.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "gui/backends/win32/win32_backend.h"
#include "gui/core/application.h"
#include "gui/core/class_builder.h"
#include "gui/core/resources.h"
#include "gui/core/stream/stream_writer.h"
#include "tests/win32_backend/message_box_watcher.h"

namespace {

using namespace gui;
using namespace gui::backend_test;

// What the second form's handlers did, and what they are to do.
struct Handlers {
  std::atomic<int> activations{0};
  std::atomic<int> activate_failures{0};  // -1: every time
  std::atomic<int> presses_one{0};
  std::atomic<int> presses_two{0};
  std::atomic<int> close_refusals{0};  // the main form's OnCloseQuery keeps it this many times
  std::atomic<int> close_queries{0};
  std::atomic<int> main_closes{0};  // the main form's OnClose
};
Handlers g_handlers;

class TSecondWindow;
TSecondWindow* SecondWindow = nullptr;

class TFirstWindow : public TForm {
  GUI_DECLARE_CLASS()

 public:
  TButton* BtnShow = nullptr;
  void BtnShowClick(TObject*);
  void FormCloseQuery(TObject*, bool& can_close) {
    ++g_handlers.close_queries;
    if (g_handlers.close_refusals > 0) {
      --g_handlers.close_refusals;
      can_close = false;
    }
  }
  void FormClose(TObject*) { ++g_handlers.main_closes; }
};
TFirstWindow* FirstWindow = nullptr;

class TSecondWindow : public TForm {
  GUI_DECLARE_CLASS()

 public:
  TButton* BtnOne = nullptr;
  TButton* BtnTwo = nullptr;
  void BtnOneClick(TObject*) { ++g_handlers.presses_one; }
  void BtnTwoClick(TObject*) { ++g_handlers.presses_two; }
  void FormActivate(TObject*) {
    ++g_handlers.activations;
    const int failures = g_handlers.activate_failures;
    if (failures == 0) return;
    if (failures > 0) --g_handlers.activate_failures;
    throw std::runtime_error("lines: no line 1 of 1");
  }
};

void TFirstWindow::BtnShowClick(TObject*) { SecondWindow->Show(); }

const ClassInfo& TFirstWindow::StaticClass() {
  static constexpr FieldInfo kFields[] = {publish::Field<&TFirstWindow::BtnShow>("BtnShow")};
  static constexpr MethodInfo kMethods[] = {publish::Method<&TFirstWindow::BtnShowClick>("BtnShowClick"),
                                            publish::Method<&TFirstWindow::FormCloseQuery>("FormCloseQuery"),
                                            publish::Method<&TFirstWindow::FormClose>("FormClose")};
  static constexpr ClassInfo info = DescribeClass<TFirstWindow>("TFirstWindow", &TForm::StaticClass, kCreatable,
                                                                {.fields = kFields, .methods = kMethods});
  return info;
}

const ClassInfo& TSecondWindow::StaticClass() {
  static constexpr FieldInfo kFields[] = {publish::Field<&TSecondWindow::BtnOne>("BtnOne"),
                                          publish::Field<&TSecondWindow::BtnTwo>("BtnTwo")};
  static constexpr MethodInfo kMethods[] = {publish::Method<&TSecondWindow::BtnOneClick>("BtnOneClick"),
                                            publish::Method<&TSecondWindow::BtnTwoClick>("BtnTwoClick"),
                                            publish::Method<&TSecondWindow::FormActivate>("FormActivate")};
  static constexpr ClassInfo info = DescribeClass<TSecondWindow>("TSecondWindow", &TForm::StaticClass, kCreatable,
                                                                 {.fields = kFields, .methods = kMethods});
  return info;
}

const ClassRegistration kFirstWindowRegistration(TFirstWindow::StaticClass());
const ClassRegistration kSecondWindowRegistration(TSecondWindow::StaticClass());

using stream::StoredObject;
using stream::Value;
using Integers = std::initializer_list<std::pair<const char*, int>>;

StoredObject Button(const char* name, const char* caption, int top, int tab_order, const char* handler) {
  StoredObject button{"TButton", name, {}, {}, 0};
  for (const auto& [property, value] : Integers{{"Left", 8}, {"Top", top}, {"Width", 120}, {"Height", 24}}) {
    button.properties.push_back({property, Value::Integer(value), 0});
  }
  button.properties.push_back({"Caption", Value::Text(caption), 0});
  button.properties.push_back({"TabOrder", Value::Integer(tab_order), 0});
  button.properties.push_back({"OnClick", Value::Identifier(handler), 0});
  return button;
}

StoredObject Window(const char* class_name, const char* name, const char* caption, int left, int top,
                    std::vector<StoredObject> children) {
  StoredObject window{class_name, name, {}, std::move(children), 0};
  for (const auto& [property, value] :
       Integers{{"Left", left}, {"Top", top}, {"ClientWidth", 320}, {"ClientHeight", 200}}) {
    window.properties.push_back({property, Value::Integer(value), 0});
  }
  window.properties.push_back({"Caption", Value::Text(caption), 0});
  window.properties.push_back({"BorderStyle", Value::Identifier("bsSingle"), 0});
  return window;
}

void RegisterForms() {
  static const bool registered = [] {
    static std::vector<std::vector<std::uint8_t>> streams;
    StoredObject first =
        Window("TFirstWindow", "FirstWindow", "First", 40, 40, {Button("BtnShow", "Show", 8, 0, "BtnShowClick")});
    first.properties.push_back({"OnCloseQuery", Value::Identifier("FormCloseQuery"), 0});
    first.properties.push_back({"OnClose", Value::Identifier("FormClose"), 0});
    streams.push_back(stream::WriteStream(first));
    StoredObject second =
        Window("TSecondWindow", "SecondWindow", "Second", 200, 120,
               {Button("BtnOne", "One", 8, 0, "BtnOneClick"), Button("BtnTwo", "Two", 40, 1, "BtnTwoClick")});
    second.properties.push_back({"OnActivate", Value::Identifier("FormActivate"), 0});
    streams.push_back(stream::WriteStream(second));
    LazarusResources().Add("TFirstWindow", "FORMDATA", streams[0]);
    LazarusResources().Add("TSecondWindow", "FORMDATA", streams[1]);
    return true;
  }();
  (void)registered;
}

// ---- The person, on a thread of their own

bool WaitFor(const std::function<bool()>& condition, int timeout_ms = 5000) {
  for (int waited_ms = 0; waited_ms < timeout_ms; waited_ms += 20) {
    if (condition()) return true;
    Sleep(20);
  }
  return condition();
}

HWND FormWindowCaptioned(const wchar_t* caption) { return FindWindowW(L"GuiFormWindow", caption); }

HWND ButtonCaptioned(HWND window, const wchar_t* caption) { return FindWindowExW(window, nullptr, L"BUTTON", caption); }

HWND FocusOf(DWORD thread) {
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  return GetGUIThreadInfo(thread, &info) ? info.hwndFocus : nullptr;
}

// A box of the thread's showing now, or null.
HWND ShownBox(DWORD thread) {
  HWND found = nullptr;
  EnumThreadWindows(
      thread,
      [](HWND window, LPARAM parameter) -> BOOL {
        wchar_t class_name[16] = {};
        GetClassNameW(window, class_name, 16);
        if (!IsWindowVisible(window) || std::wstring(class_name) != L"#32770") return TRUE;
        *reinterpret_cast<HWND*>(parameter) = window;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&found));
  return found;
}

// Whether `upper` stands above `lower` in the z-order.
bool Above(HWND upper, HWND lower) {
  for (HWND at = GetWindow(upper, GW_HWNDNEXT); at != nullptr; at = GetWindow(at, GW_HWNDNEXT)) {
    if (at == lower) return true;
  }
  return false;
}

void Type(std::initializer_list<WORD> keys) {
  std::vector<INPUT> inputs;
  for (int up = 0; up < 2; ++up) {
    for (std::size_t i = 0; i < keys.size(); ++i) {
      const WORD key = up ? keys.begin()[keys.size() - 1 - i] : keys.begin()[i];
      INPUT input{};
      input.type = INPUT_KEYBOARD;
      input.ki.wVk = key;
      input.ki.wScan = static_cast<WORD>(MapVirtualKeyW(key, MAPVK_VK_TO_VSC));
      input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
      inputs.push_back(input);
    }
  }
  SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
}

// Runs the program, `person` driving it from another thread until it has
// closed the main window. What went wrong is collected as text; a run that
// does not end within ten seconds of the person's last step ends the process.
struct ProgramRun {
  int status = -1;
  DWORD close_ms = 0;  // from the main window's WM_CLOSE to RunApplication's return
  std::vector<std::string> faults;
};

struct PersonThread {
  PersonThread(DWORD thread, std::function<void(PersonThread&)> person_steps)
      : program_thread(thread), steps(std::move(person_steps)) {}

  DWORD program_thread;
  std::function<void(PersonThread&)> steps;
  std::vector<std::string> faults;
  HANDLE ended = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::atomic<DWORD> closed_at{0};

  void Expect(bool ok, const std::string& what) {
    if (!ok) faults.push_back(what);
  }
  // Closes the main window as its close box does (null: it is closing
  // already) and waits for the run to end.
  void CloseMainWindow(HWND main) {
    closed_at = GetTickCount();
    if (main != nullptr) PostMessageW(main, WM_CLOSE, 0, 0);
    if (WaitForSingleObject(ended, 10000) != WAIT_OBJECT_0) {
      std::fputs("the program did not end within 10 s of its main window's close: ending the tests\n", stderr);
      std::fflush(stderr);
      TerminateProcess(GetCurrentProcess(), 1);
    }
  }
  static DWORD WINAPI Start(void* self) {
    auto& person = *static_cast<PersonThread*>(self);
    person.steps(person);
    return 0;
  }
};

// `display`, when given, shows the failures instead of message boxes.
ProgramRun RunProgram(void (*entry)(), std::function<void(PersonThread&)> steps,
                      win32::Win32Backend::ErrorDisplay display = nullptr) {
  RegisterForms();
  PersonThread person{GetCurrentThreadId(), std::move(steps)};
  const HANDLE thread = CreateThread(nullptr, 0, &PersonThread::Start, &person, 0, nullptr);
  ProgramRun run;
  run.status = RunApplication(entry, [&display] { return std::make_unique<win32::Win32Backend>(display); });
  run.close_ms = GetTickCount() - person.closed_at;
  SetEvent(person.ended);
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
  CloseHandle(person.ended);
  run.faults = std::move(person.faults);
  return run;
}

void CreateBothAndRun() {
  Application->SetTitle("Second form test");
  Application->Initialize();
  Application->CreateForm(FirstWindow);
  Application->CreateForm(SecondWindow);
  Application->Run();
}

// The main window, once it shows in front, and its Show button.
HWND MainWindowInFront(PersonThread& person) {
  HWND main = nullptr;
  person.Expect(WaitFor([&] {
                  main = FormWindowCaptioned(L"First");
                  return main != nullptr && GetForegroundWindow() == main;
                }),
                "the main window never came to the front");
  return main;
}

TEST(SecondForm, AFailingOnActivateIsShownOnceInItsOwnBoxAndClosingTheMainWindowEndsTheRun) {
  struct Case {
    const char* name;
    int failures;  // -1: every time
    int boxes;     // one per Show that fails
  };
  for (const Case& c : {Case{"fails once", 1, 1}, Case{"fails every time", -1, 2}}) {
    const std::string name = std::string(c.name) + ": ";
    g_handlers.activations = 0;
    g_handlers.activate_failures = c.failures;
    MessageBoxWatcher watcher;
    HWND second = nullptr;
    const ProgramRun run = RunProgram(CreateBothAndRun, [&](PersonThread& person) {
      const HWND main = MainWindowInFront(person);
      for (int show = 1; show <= 2; ++show) {
        const std::string when = "show " + std::to_string(show) + ": ";
        PostMessageW(ButtonCaptioned(main, L"Show"), BM_CLICK, 0, 0);
        person.Expect(WaitFor([&] { return (second = FormWindowCaptioned(L"Second")) && IsWindowVisible(second); }),
                      when + "the second window never showed");
        // Its box, if it fails, comes and is answered; then none comes by itself.
        WaitFor([&] { return ShownBox(person.program_thread) != nullptr; }, show <= c.boxes ? 3000 : 500);
        person.Expect(WaitFor([&] { return ShownBox(person.program_thread) == nullptr; }), when + "a box stayed");
        Sleep(1000);
        person.Expect(ShownBox(person.program_thread) == nullptr, when + "another box came by itself");
        person.Expect(IsWindowVisible(second) && IsWindowEnabled(second), when + "the second window is not usable");
        person.Expect(GetForegroundWindow() == second, when + "the second window is not in front");
        person.Expect(Above(second, main), when + "the second window is behind the main one");
        person.Expect(g_handlers.activations == show,
                      when + "OnActivate ran " + std::to_string(g_handlers.activations) + " times");
      }
      person.CloseMainWindow(main);
    });
    const std::vector<MessageBoxWatcher::Seen>& seen = watcher.Stop();
    for (const std::string& fault : run.faults) ADD_FAILURE() << name + fault;
    EXPECT_EQ(run.status, 0) << name + "exit status";
    EXPECT_LT(run.close_ms, 5000u) << name + "milliseconds from closing the main window to the end of the run";
    EXPECT_EQ(g_handlers.activations, 2) << name + "OnActivate runs, counting those as the main window closed";
    ASSERT_EQ(seen.size(), static_cast<std::size_t>(c.boxes)) << name + "boxes shown";
    for (const MessageBoxWatcher::Seen& box : seen) {
      EXPECT_EQ(box.text, std::wstring(L"lines: no line 1 of 1")) << name + "the box's text";
      EXPECT_TRUE(box.owner == second) << name + "the box is not owned by the second window";
    }
  }
}

// Shown before Run, the second window is owned by the main one: no taskbar
// entry of its own, and kept above the main window by the window system.
TEST(SecondForm, ShownBeforeRunItIsOwnedByTheMainWindow) {
  g_handlers.activate_failures = 0;
  const ProgramRun run = RunProgram(
      [] {
        Application->Initialize();
        Application->CreateForm(FirstWindow);
        Application->CreateForm(SecondWindow);
        SecondWindow->Show();
        Application->Run();
      },
      [](PersonThread& person) {
        HWND main = nullptr;
        person.Expect(WaitFor([&] { return (main = FormWindowCaptioned(L"First")) && IsWindowVisible(main); }),
                      "the main window never showed");
        const HWND second = FormWindowCaptioned(L"Second");
        person.Expect(second != nullptr && IsWindowVisible(second), "the second window is not shown");
        person.Expect(GetWindow(second, GW_OWNER) == main, "the second window is not owned by the main one");
        const auto ex_style = static_cast<DWORD>(GetWindowLongPtrW(second, GWL_EXSTYLE));
        person.Expect((ex_style & WS_EX_APPWINDOW) == 0, "the second window has a taskbar entry of its own");
        person.CloseMainWindow(main);
      });
  for (const std::string& fault : run.faults) ADD_FAILURE() << fault;
  EXPECT_EQ(run.status, 0) << "exit status";
}

// Enter, Tab, Shift+Tab and Escape typed in the second window, through Run's
// own message loop: its dialog handling moves its focus and presses its
// buttons, and Escape does nothing.
TEST(SecondForm, ItsKeysGoToItsOwnDialogHandlingThroughRunsLoop) {
  g_handlers.activate_failures = 0;
  g_handlers.presses_one = 0;
  g_handlers.presses_two = 0;
  const ProgramRun run = RunProgram(CreateBothAndRun, [](PersonThread& person) {
    const HWND main = MainWindowInFront(person);
    PostMessageW(ButtonCaptioned(main, L"Show"), BM_CLICK, 0, 0);
    HWND second = nullptr;
    person.Expect(WaitFor([&] { return (second = FormWindowCaptioned(L"Second")) && GetForegroundWindow() == second; }),
                  "the second window never came to the front");
    const HWND one = ButtonCaptioned(second, L"One");
    const HWND two = ButtonCaptioned(second, L"Two");
    person.Expect(WaitFor([&] { return FocusOf(person.program_thread) == one; }), "focus when shown: not on One");
    struct Step {
      const char* name;
      std::initializer_list<WORD> keys;
      HWND focus_after;
      int presses_one, presses_two;
    };
    const Step steps[] = {
        {"Tab", {VK_TAB}, two, 0, 0},
        {"Enter on Two", {VK_RETURN}, two, 0, 1},
        {"Shift+Tab", {VK_SHIFT, VK_TAB}, one, 0, 1},
        {"Enter on One", {VK_RETURN}, one, 1, 1},
        {"Escape", {VK_ESCAPE}, one, 1, 1},
    };
    for (const Step& step : steps) {
      Type(step.keys);
      const bool reached = WaitFor(
          [&] {
            return FocusOf(person.program_thread) == step.focus_after && g_handlers.presses_one == step.presses_one &&
                   g_handlers.presses_two == step.presses_two;
          },
          2000);
      person.Expect(reached, std::string(step.name) + ": focus or presses not as expected (presses " +
                                 std::to_string(g_handlers.presses_one) + ", " +
                                 std::to_string(g_handlers.presses_two) + ")");
      person.Expect(IsWindowVisible(second) && GetForegroundWindow() == second,
                    std::string(step.name) + ": the second window closed or went behind");
    }
    person.CloseMainWindow(main);
  });
  for (const std::string& fault : run.faults) ADD_FAILURE() << fault;
  EXPECT_EQ(run.status, 0) << "exit status";
}

// The Show button pressed where the program never created the second form:
// the failure names the form's class, and the program goes on.
TEST(SecondForm, ShowOnAFormNeverCreatedIsAFailureNamingItsClass) {
  std::vector<std::string> shown;
  std::atomic<bool> failed{false};
  const ProgramRun run = RunProgram(
      [] {
        SecondWindow = nullptr;  // the reference CreateForm would fill
        Application->Initialize();
        Application->CreateForm(FirstWindow);
        Application->Run();
      },
      [&failed](PersonThread& person) {
        const HWND main = MainWindowInFront(person);
        PostMessageW(ButtonCaptioned(main, L"Show"), BM_CLICK, 0, 0);
        person.Expect(WaitFor([&] { return failed.load(); }), "no failure was shown");
        person.Expect(IsWindowVisible(main) && IsWindowEnabled(main), "the main window is not usable after it");
        person.CloseMainWindow(main);
      },
      [&](const std::string& message) {
        shown.push_back(message);
        failed = true;
      });
  for (const std::string& fault : run.faults) ADD_FAILURE() << fault;
  EXPECT_EQ(run.status, 0) << "exit status";
  EXPECT_EQ(shown, std::vector<std::string>{
                       "Show on a form that was never created (Application->CreateForm made no TSecondWindow)"});
}

// The main window's close box, Alt+F4 and the taskbar's Close each ask its
// OnCloseQuery, which keeps the window the first time; then its OnClose
// runs, once, before Run returns.
TEST(MainForm, OnCloseQueryKeepsTheWindowAndOnCloseRunsBeforeRunReturns) {
  struct Case {
    const char* name;
    void (*close)(HWND main);
  };
  const Case cases[] = {
      {"its close box", [](HWND main) { PostMessageW(main, WM_CLOSE, 0, 0); }},
      {"Alt+F4",
       [](HWND) {
         Type({VK_MENU, VK_F4});
       }},
      {"the taskbar entry's Close",
       [](HWND main) { PostMessageW(GetWindow(main, GW_OWNER), WM_SYSCOMMAND, SC_CLOSE, 0); }},
  };
  for (const Case& c : cases) {
    const std::string name = std::string(c.name) + ": ";
    g_handlers.activate_failures = 0;
    g_handlers.close_refusals = 1;
    g_handlers.close_queries = 0;
    g_handlers.main_closes = 0;
    static std::atomic<int> closes_when_run_returned;
    closes_when_run_returned = -1;
    const ProgramRun run = RunProgram(
        [] {
          CreateBothAndRun();
          closes_when_run_returned = g_handlers.main_closes.load();
        },
        [&c](PersonThread& person) {
          const HWND main = MainWindowInFront(person);
          c.close(main);
          person.Expect(WaitFor([] { return g_handlers.close_queries == 1; }), "OnCloseQuery was not asked");
          Sleep(300);
          person.Expect(IsWindowVisible(main) && GetForegroundWindow() == main, "the window did not stay");
          person.Expect(g_handlers.main_closes == 0, "OnClose ran for a close OnCloseQuery refused");
          c.close(main);
          person.Expect(WaitFor([] { return g_handlers.close_queries == 2; }), "OnCloseQuery was not asked again");
          person.CloseMainWindow(nullptr);  // closing already: waits for the end
        });
    for (const std::string& fault : run.faults) ADD_FAILURE() << name + fault;
    EXPECT_EQ(run.status, 0) << name + "exit status";
    EXPECT_EQ(closes_when_run_returned, 1) << name + "OnClose runs when Run returned";
    EXPECT_EQ(g_handlers.main_closes, 1) << name + "OnClose runs in all";
  }
}

}  // namespace
