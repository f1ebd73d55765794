// Tests of the Win32 back end, on real windows: failures in OnCreate, and a
// start-up failure before there is a back end.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "gui/core/application.h"
#include "gui/core/class_builder.h"
#include "gui/core/error.h"
#include "gui/core/form.h"
#include "gui/core/resources.h"
#include "gui/core/stream/stream_writer.h"
#include "tests/win32_backend/backend_fixture.h"
#include "tests/win32_backend/message_box_watcher.h"

namespace {

using namespace gui;
using namespace gui::backend_test;

// A form whose OnCreate fails.
class TFailingCreateForm : public TForm {
  GUI_DECLARE_CLASS()

 public:
  void FormCreate(TObject*) { throw std::runtime_error("OnCreate failed"); }
};

// A form that, on its first activation, creates a TFailingCreateForm.
class TCreatingForm : public TForm {
  GUI_DECLARE_CLASS()

 public:
  void FormActivate(TObject*);
};

const ClassInfo& TFailingCreateForm::StaticClass() {
  static constexpr MethodInfo kMethods[] = {
      publish::Method<&TFailingCreateForm::FormCreate>("FormCreate"),
  };
  static constexpr ClassInfo info =
      DescribeClass<TFailingCreateForm>("TFailingCreateForm", &TForm::StaticClass, kAbstract, {.methods = kMethods});
  return info;
}

const ClassInfo& TCreatingForm::StaticClass() {
  static constexpr MethodInfo kMethods[] = {
      publish::Method<&TCreatingForm::FormActivate>("FormActivate"),
  };
  static constexpr ClassInfo info =
      DescribeClass<TCreatingForm>("TCreatingForm", &TForm::StaticClass, kAbstract, {.methods = kMethods});
  return info;
}

// Registered once, as a unit would at start-up: each form 200 x 100, with its handler.
void RegisterStoredForm(const char* class_name, const char* event, const char* handler) {
  using stream::StoredObject;
  using stream::Value;
  StoredObject root{class_name, std::string(class_name).substr(1), {}, {}, 0};
  root.properties.push_back({"Caption", Value::Text(class_name), 0});
  root.properties.push_back({"ClientWidth", Value::Integer(200), 0});
  root.properties.push_back({"ClientHeight", Value::Integer(100), 0});
  root.properties.push_back({event, Value::Identifier(handler), 0});
  static std::vector<std::vector<std::uint8_t>> streams;
  streams.push_back(stream::WriteStream(root));
  LazarusResources().Add(class_name, "FORMDATA", streams.back());
}

// What one run saw of the failures the back end showed.
struct CreateFailureRun {
  Win32Backend* backend = nullptr;
  bool inside_activation = false;  // TCreatingForm's FormActivate is running
  bool went_on = false;            // the code after the failing CreateForm ran
  struct Shown {
    std::string message;
    bool inside_activation;
    bool main_window_showing;
  };
  std::vector<Shown> shown;
};
CreateFailureRun* g_run = nullptr;

void TCreatingForm::FormActivate(TObject*) {
  if (g_run->went_on) return;
  g_run->inside_activation = true;
  TFailingCreateForm* created = nullptr;
  Application->CreateForm(created);
  g_run->inside_activation = false;
  g_run->went_on = created != nullptr;
}

// A failure in OnCreate is shown like any handler's, and the program goes on
// with the form. Inside an activation it is shown once the activation is over.
TEST(OnCreate, AFailureIsShownAndTheProgramGoesOn) {
  static const bool registered = (RegisterStoredForm("TFailingCreateForm", "OnCreate", "FormCreate"),
                                  RegisterStoredForm("TCreatingForm", "OnActivate", "FormActivate"), true);
  (void)registered;
  struct Case {
    const char* name;
    void (*entry)();
  };
  const Case cases[] = {
      {"OnCreate of the main form, before Run",
       [] {
         Application->Initialize();
         TFailingCreateForm* form = nullptr;
         Application->CreateForm(form);
         g_run->went_on = form != nullptr && Application->MainForm() == form;
         Application->Run();
       }},
      {"OnCreate of a form created inside the main form's activation",
       [] {
         Application->Initialize();
         TCreatingForm* form = nullptr;
         Application->CreateForm(form);
         Application->Run();
       }},
  };
  for (const Case& c : cases) {
    const std::string name = std::string(c.name) + ": ";
    CreateFailureRun run;
    g_run = &run;
    Script script({[] {},  // what the activation posted comes after this step
                   [&] { PostMessageW(run.backend->MainWindow()->Handle(), WM_CLOSE, 0, 0); }});
    script.Start(nullptr);
    const int status = RunApplication(c.entry, [&run]() -> std::unique_ptr<Backend> {
      auto backend = std::make_unique<Win32Backend>([&run](const std::string& message) {
        const HWND main = run.backend->MainWindow() ? run.backend->MainWindow()->Handle() : nullptr;
        run.shown.push_back({message, run.inside_activation, main != nullptr && IsWindowVisible(main) != FALSE});
      });
      run.backend = backend.get();
      return backend;
    });
    g_run = nullptr;
    EXPECT_EQ(status, 0) << name + "exit status";
    EXPECT_TRUE(run.went_on) << name + "the program went on after the failure";
    EXPECT_EQ(script.StepsRun(), static_cast<std::size_t>(2)) << name + "steps run before the window closed";
    EXPECT_EQ(run.shown.size(), static_cast<std::size_t>(1)) << name + "failures shown";
    if (run.shown.empty()) continue;
    EXPECT_EQ(run.shown[0].message, std::string("OnCreate failed")) << name + "message";
    EXPECT_FALSE(run.shown[0].inside_activation) << name + "shown inside the activation";
    if (c.entry == cases[1].entry) {
      EXPECT_TRUE(run.shown[0].main_window_showing) << name + "shown while the window shows";
    }
  }
}

// Before the back end exists only standard error would hear of a failure,
// and a program started from the desktop has none: a message box says it.
TEST(StartUp, AFailureWithNoBackEndIsShownInAMessageBox) {
  struct Case {
    const char* name;
    const char* failure;  // the back end's; none: the window class is registered here first, so it cannot be
    std::wstring expected;
  };
  const Case cases[] = {
      // With the system's text in the language it speaks.
      {"the window class is taken", nullptr,
       L"window class 'GuiApplicationWindow': cannot be registered: RegisterClassEx failed (error 1410: " +
           SystemErrorText(ERROR_CLASS_ALREADY_EXISTS) + L")"},
      {"the back end cannot start", "cannot open the display", L"cannot open the display"},
      {"a message that is not UTF-8",
       "cannot open the \xE9"
       "cran",
       L"cannot open the \uFFFDcran"},
  };
  for (const Case& c : cases) {
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    const bool take_the_window_class = c.failure == nullptr;
    if (take_the_window_class) {
      WNDCLASSEXW taken{};
      taken.cbSize = sizeof taken;
      taken.lpfnWndProc = DefWindowProcW;
      taken.hInstance = instance;
      taken.lpszClassName = L"GuiApplicationWindow";
      EXPECT_TRUE(RegisterClassExW(&taken) != 0) << std::string(c.name) + ": the class taken first";
    }
    const std::string failure = c.failure != nullptr ? c.failure : "";
    const BackendFactory factory =
        take_the_window_class
            ? BackendFactory([] { return std::make_unique<Win32Backend>(); })
            : BackendFactory([failure]() -> std::unique_ptr<Backend> { throw std::runtime_error(failure); });
    static bool went_on;
    went_on = false;
    MessageBoxWatcher watcher;
    const int status = RunApplication(
        [] {
          Application->SetTitle("Start-up test");
          Application->Initialize();
          went_on = true;
        },
        factory);
    const std::vector<MessageBoxWatcher::Seen>& seen = watcher.Stop();
    if (take_the_window_class) UnregisterClassW(L"GuiApplicationWindow", instance);

    EXPECT_EQ(status, 1) << c.name;
    EXPECT_FALSE(went_on) << std::string(c.name) + ": the entry block went on after the failure";
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(1)) << std::string(c.name) + ": message boxes shown";
    if (seen.empty()) continue;
    EXPECT_EQ(seen[0].caption, std::wstring(L"Start-up test")) << std::string(c.name) + ": caption";
    EXPECT_TRUE(seen[0].text.find(c.expected) != std::wstring::npos)
        << std::string(c.name) + ": text " + testing::PrintToString(seen[0].text);
  }
}

// A failure's message is shown even where it is not UTF-8 (an exception's
// text in the local code page, say): what is not shows as U+FFFD.
TEST(ShownFailures, AMessageThatIsNotUtf8IsShownWithReplacementCharacters) {
  struct Case {
    const char* name;
    const char* message;
    std::wstring shown;
  };
  const Case cases[] = {
      {"UTF-8", "Could not save \xC3\xA9t\xC3\xA9", L"Could not save \u00E9t\u00E9"},
      {"not UTF-8", "Could not save \xE9t\xE9", L"Could not save \uFFFDt\uFFFD"},
  };
  for (const Case& c : cases) {
    Win32Backend backend;  // showing failures in message boxes of its own
    backend.SetApplicationTitle("Failure test");
    MessageBoxWatcher watcher;
    backend.ShowError(c.message);
    const std::vector<MessageBoxWatcher::Seen>& seen = watcher.Stop();
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(1)) << std::string(c.name) + ": message boxes shown";
    if (seen.empty()) continue;
    EXPECT_EQ(seen[0].caption, std::wstring(L"Failure test")) << c.name;
    EXPECT_EQ(seen[0].text, c.shown) << c.name;
  }
}

}  // namespace
