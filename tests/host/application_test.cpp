// The application object: the order of start-up, who owns what, and what a
// failure during start-up does.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/backends/headless/headless_backend.h"
#include "gui/core/application.h"
#include "gui/core/class_builder.h"
#include "gui/core/resources.h"
#include "gui/core/stream/stream_writer.h"

namespace {

using gui::stream::StoredObject;
using gui::stream::Value;

// A small form that records what happens to it.
class TRecordingForm : public gui::TForm {
  GUI_DECLARE_CLASS()

 public:
  // Logs the form's Name, which comes from the stored form, so the test can see when each form is
  // freed and in what order.
  ~TRecordingForm() override { Log().push_back("free " + Name()); }
  // Logs whether the form has a window yet, which shows whether OnCreate ran before or after the
  // window was made.
  void FormCreate(gui::TObject*) {
    Log().push_back("OnCreate " + Name() + (Peer() ? " with a window" : " without a window"));
  }
  // A function-local static, so the log exists before first use and is shared by every test; each
  // test that reads it clears it first.
  static std::vector<std::string>& Log() {
    static std::vector<std::string> log;
    return log;
  }
};

// Publishes FormCreate under that name so the stored OnCreate identifier can be bound to this
// method.
const gui::ClassInfo& TRecordingForm::StaticClass() {
  static constexpr gui::MethodInfo kMethods[] = {
      gui::publish::Method<&TRecordingForm::FormCreate>("FormCreate"),
  };
  static constexpr gui::ClassInfo info = gui::DescribeClass<TRecordingForm>("TRecordingForm", &gui::TForm::StaticClass,
                                                                            gui::kAbstract, {.methods = kMethods});
  return info;
}

// Registered once for the whole test program, as a unit would at start-up.
const bool kFormRegistered = [] {
  // Builds the stored form in memory: class TRecordingForm, object RecordingForm, with a Caption
  // and an OnCreate that names FormCreate.
  StoredObject root{"TRecordingForm", "RecordingForm", {}, {}, 0};
  root.properties.push_back({"Caption", Value::Text("Recording"), 0});
  root.properties.push_back({"OnCreate", Value::Identifier("FormCreate"), 0});
  // Static, so the bytes stay alive for the whole program whatever Add does with them.
  static const std::vector<std::uint8_t> stream = gui::stream::WriteStream(root);
  gui::LazarusResources().Add("TRecordingForm", "FORMDATA", stream);
  return true;
}();

// Globals rather than locals, so the capture-less entry function can hand them to CreateForm to be
// filled.
TRecordingForm* first = nullptr;
TRecordingForm* second = nullptr;

// The entry run by RunApplication. It logs markers between the CreateForm calls so that OnCreate's
// log entries can be placed in order relative to them.
void CreateTwoForms() {
  TRecordingForm::Log().push_back("create first");
  gui::Application->Initialize();
  gui::Application->CreateForm(first);
  TRecordingForm::Log().push_back("create second");
  gui::Application->CreateForm(second);
  TRecordingForm::Log().push_back(gui::Application->MainForm() == first ? "main is first" : "main is not first");
  gui::Application->Run();
}

TEST(Application, CreateFormRunsOnCreateBeforeAnyWindowAndTheFirstFormIsMain) {
  TRecordingForm::Log().clear();
  gui::headless::Screen screen;
  // The scripted person closes the window, which ends Run and lets RunApplication return 0.
  screen.script = {[](gui::headless::Person& person) { person.Close(); }};
  ASSERT_EQ(gui::RunApplication(CreateTwoForms, gui::headless::MakeBackendFactory(screen)), 0);
  // The forms are freed with the application, last created first.
  EXPECT_EQ(TRecordingForm::Log(),
            (std::vector<std::string>{"create first", "OnCreate RecordingForm without a window", "create second",
                                      "OnCreate RecordingForm without a window", "main is first", "free RecordingForm",
                                      "free RecordingForm"}));
  // Only the main form was shown.
  ASSERT_EQ(screen.windows.size(), 1u);
  EXPECT_EQ(screen.windows[0].caption, "Recording");
  // After RunApplication returns, the global application is gone.
  EXPECT_EQ(gui::Application, nullptr);
}

TEST(Application, TheTitleSetBeforeInitializeIsTheOneTheBackEndStartsWith) {
  gui::headless::Screen screen;
  // The application is built directly here, without RunApplication, so the test can look at the
  // back end before and after Initialize.
  gui::TApplication application(gui::headless::MakeBackendFactory(screen));
  application.SetTitle("WIN64_TEST");
  EXPECT_TRUE(screen.events.empty()) << "no back end before Initialize";
  application.Initialize();
  EXPECT_EQ(screen.events, std::vector<std::string>{"title WIN64_TEST"});
  // After Initialize, a new title goes straight to the running back end.
  application.SetTitle("renamed");
  EXPECT_EQ(screen.application_title, "renamed");
}

// No stored form is registered for this class, so creating it must fail.
class TUnregisteredForm : public gui::TForm {
  GUI_DECLARE_CLASS()
};

const gui::ClassInfo& TUnregisteredForm::StaticClass() {
  static constexpr gui::ClassInfo info =
      gui::DescribeClass<TUnregisteredForm>("TUnregisteredForm", &gui::TForm::StaticClass, gui::kAbstract);
  return info;
}

TEST(Application, AStartUpFailureIsShownAndEndsWithANonZeroStatusBeforeAnyWindow) {
  struct Case {
    const char* what;
    void (*entry)();
    const char* message;
  };
  // Each case fails at a different point of start-up: creating an unregistered form, running with
  // no form, and running before Initialize.
  const Case cases[] = {
      {"no stored form",
       [] {
         gui::Application->Initialize();
         TUnregisteredForm* form = nullptr;
         gui::Application->CreateForm(form);
       },
       "no stored form is registered for TUnregisteredForm"},
      {"run without a form",
       [] {
         gui::Application->Initialize();
         gui::Application->Run();
       },
       "application: Run was called before any form was created"},
      {"run before initialize",
       [] {
         TRecordingForm* form = nullptr;
         gui::Application->CreateForm(form);
         gui::Application->Run();
       },
       "application: Run was called before Initialize"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets its own screen, so windows and errors from one case do not carry into the
    // next.
    gui::headless::Screen screen;
    testing::internal::CaptureStderr();
    EXPECT_EQ(gui::RunApplication(c.entry, gui::headless::MakeBackendFactory(screen)), 1);
    const std::string stderr_text = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(screen.windows.empty());
    // Shown by the back end once it runs, else on standard error.
    const std::string shown = screen.errors.empty() ? stderr_text : screen.errors.front();
    EXPECT_NE(shown.find(c.message), std::string::npos) << shown;
  }
}

TEST(Application, AFailingBackEndIsReportedOnStandardError) {
  testing::internal::CaptureStderr();
  // The factory throws, so no back end ever exists, and the failure can only be reported on
  // standard error.
  const int status = gui::RunApplication(
      [] { gui::Application->Initialize(); },
      []() -> std::unique_ptr<gui::Backend> { throw std::runtime_error("cannot open the display"); });
  EXPECT_EQ(status, 1);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("cannot open the display"), std::string::npos);
}

// A form whose OnCreate fails.
class TFailingCreateForm : public gui::TForm {
  GUI_DECLARE_CLASS()

 public:
  // OnCreate fails while the form is being created.
  void FormCreate(gui::TObject*) { throw std::runtime_error("FormCreate ran out of memory"); }
};

const gui::ClassInfo& TFailingCreateForm::StaticClass() {
  static constexpr gui::MethodInfo kMethods[] = {
      gui::publish::Method<&TFailingCreateForm::FormCreate>("FormCreate"),
  };
  static constexpr gui::ClassInfo info = gui::DescribeClass<TFailingCreateForm>(
      "TFailingCreateForm", &gui::TForm::StaticClass, gui::kAbstract, {.methods = kMethods});
  return info;
}

const bool kFailingFormRegistered = [] {
  StoredObject root{"TFailingCreateForm", "FailingForm", {}, {}, 0};
  root.properties.push_back({"Caption", Value::Text("Failing"), 0});
  root.properties.push_back({"OnCreate", Value::Identifier("FormCreate"), 0});
  static const std::vector<std::uint8_t> stream = gui::stream::WriteStream(root);
  gui::LazarusResources().Add("TFailingCreateForm", "FORMDATA", stream);
  return true;
}();

TFailingCreateForm* failing = nullptr;

// A failure in OnCreate is a handler's failure like any other: shown, and the
// program goes on with the form it created.
TEST(Application, AFailureInOnCreateIsShownAndTheProgramGoesOn) {
  gui::headless::FailuresShownWithoutBackend().clear();
  gui::headless::Screen screen;
  // Static, so the capture-less entry lambda can set it and the test can read it afterwards.
  static bool went_on;
  went_on = false;
  failing = nullptr;
  screen.script = {[](gui::headless::Person& person) { person.Close(); }};
  const int status = gui::RunApplication(
      [] {
        gui::Application->Initialize();
        gui::Application->CreateForm(failing);
        // Checks that CreateForm still filled the reference and set the main form, even though
        // OnCreate threw.
        went_on = failing != nullptr && gui::Application->MainForm() == failing;
        gui::Application->Run();
      },
      gui::headless::MakeBackendFactory(screen));
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(went_on) << "CreateForm filled the reference and made the form the main form";
  // The OnCreate failure is shown once by the back end and not counted as a start-up failure, so
  // the status is 0.
  EXPECT_EQ(screen.errors, std::vector<std::string>{"FormCreate ran out of memory"});
  ASSERT_EQ(screen.windows.size(), 1u);
  EXPECT_EQ(screen.windows[0].caption, "Failing");
  EXPECT_TRUE(screen.windows[0].closed) << "shown, then closed by the person";
  EXPECT_TRUE(gui::headless::FailuresShownWithoutBackend().empty());
}

// Before the back end exists there is nothing to show a failure with but
// standard error, which a program started from the desktop does not have:
// the back end's free function shows it as well.
TEST(Application, AFailureWithNoBackEndIsShownWithoutOneAsWellAsOnStandardError) {
  struct Case {
    const char* what;
    void (*entry)();
    gui::BackendFactory factory;
    const char* message;
  };
  gui::headless::Screen screen;
  // Both cases fail while no back end is running: one because the factory throws, the other
  // because Run comes before Initialize.
  const Case cases[] = {
      {"the back end cannot start",
       [] {
         gui::Application->SetTitle("WIN64_TEST");
         gui::Application->Initialize();
       },
       []() -> std::unique_ptr<gui::Backend> { throw std::runtime_error("cannot open the display"); },
       "cannot open the display"},
      {"a failure before Initialize",
       [] {
         gui::Application->SetTitle("WIN64_TEST");
         TRecordingForm* form = nullptr;
         gui::Application->CreateForm(form);
         gui::Application->Run();
       },
       gui::headless::MakeBackendFactory(screen), "application: Run was called before Initialize"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    gui::headless::FailuresShownWithoutBackend().clear();
    testing::internal::CaptureStderr();
    EXPECT_EQ(gui::RunApplication(c.entry, c.factory), 1);
    EXPECT_NE(testing::internal::GetCapturedStderr().find(c.message), std::string::npos);
    const auto& shown = gui::headless::FailuresShownWithoutBackend();
    ASSERT_EQ(shown.size(), 1u);
    // The title set before Initialize is the title the failure is shown under.
    EXPECT_EQ(shown[0].title, "WIN64_TEST");
    EXPECT_NE(shown[0].message.find(c.message), std::string::npos) << shown[0].message;
  }
  EXPECT_TRUE(screen.errors.empty()) << "a back end that never started showed nothing";
}

// Run with no form, after Initialize: the running back end shows the failure, and nothing is shown
// without it.
TEST(Application, AFailureOnceTheBackEndRunsIsShownByItAlone) {
  gui::headless::FailuresShownWithoutBackend().clear();
  gui::headless::Screen screen;
  const int status = gui::RunApplication(
      [] {
        gui::Application->Initialize();
        gui::Application->Run();
      },
      gui::headless::MakeBackendFactory(screen));
  EXPECT_EQ(status, 1);
  ASSERT_EQ(screen.errors.size(), 1u);
  EXPECT_NE(screen.errors[0].find("before any form was created"), std::string::npos);
  EXPECT_TRUE(gui::headless::FailuresShownWithoutBackend().empty());
}

}  // namespace
