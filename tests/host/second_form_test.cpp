// A form other than the main one: shown, hidden and closed, its window owned
// by the main form's, while closing the main form still ends the run.
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "gui/backends/headless/headless_backend.h"
#include "gui/core/application.h"
#include "gui/core/class_builder.h"
#include "gui/core/error.h"
#include "gui/core/resources.h"
#include "gui/core/stream/stream_writer.h"

namespace {

using gui::stream::StoredObject;
using gui::stream::Value;

class TAboutForm;
// Set by Application->CreateForm(About) in CreateBothAndRun; BtnAboutClick and the test scripts
// reach the second form through this pointer, so they only work once that call has run.
TAboutForm* About = nullptr;

class TOpeningForm : public gui::TForm {
  GUI_DECLARE_CLASS()

 public:
  gui::TButton* BtnAbout = nullptr;
  void BtnAboutClick(gui::TObject*);
};

class TAboutForm : public gui::TForm {
  GUI_DECLARE_CLASS()

 public:
  // Logs whether the form was still visible when OnClose ran. The first test expects "while shown"
  // for both the close box and a Close from the program, so OnClose runs before the window hides.
  // Throwing here makes the close fail, as the third test needs.
  void FormClose(gui::TObject*) {
    Log().push_back(Visible() ? "OnClose while shown" : "OnClose while hidden");
    if (fail_to_close) throw std::runtime_error("not now");
  }
  // A function-local static, so the log lives across tests; each test that reads it clears it
  // first.
  static std::vector<std::string>& Log() {
    static std::vector<std::string> log;
    return log;
  }
  // Shared by all tests: the first sets it false before its run, and the third sets it true and
  // resets it after its run.
  static inline bool fail_to_close = false;
};

void TOpeningForm::BtnAboutClick(gui::TObject*) { About->Show(); }

// Publishes BtnAbout and BtnAboutClick by the names the stored main form uses for its button and
// for the button's OnClick identifier.
const gui::ClassInfo& TOpeningForm::StaticClass() {
  static constexpr gui::FieldInfo kFields[] = {gui::publish::Field<&TOpeningForm::BtnAbout>("BtnAbout")};
  static constexpr gui::MethodInfo kMethods[] = {gui::publish::Method<&TOpeningForm::BtnAboutClick>("BtnAboutClick")};
  static constexpr gui::ClassInfo info = gui::DescribeClass<TOpeningForm>(
      "TOpeningForm", &gui::TForm::StaticClass, gui::kCreatable, {.fields = kFields, .methods = kMethods});
  return info;
}

// Publishes only FormClose, the identifier the stored second form gives its OnClose; this form's
// stored tree has no children, so there are no fields.
const gui::ClassInfo& TAboutForm::StaticClass() {
  static constexpr gui::MethodInfo kMethods[] = {gui::publish::Method<&TAboutForm::FormClose>("FormClose")};
  static constexpr gui::ClassInfo info =
      gui::DescribeClass<TAboutForm>("TAboutForm", &gui::TForm::StaticClass, gui::kCreatable, {.methods = kMethods});
  return info;
}

// Writes the tree to bytes and keeps each stream in a static list that only grows. It then adds
// the stream to LazarusResources under the root's class name with the kind FORMDATA.
void Register(const StoredObject& root) {
  static std::vector<std::vector<std::uint8_t>> streams;
  streams.push_back(gui::stream::WriteStream(root));
  gui::LazarusResources().Add(root.class_name, "FORMDATA", streams.back());
}

// Runs during static initialisation, so both streams are registered before any test creates a
// form. The main form holds one button whose OnClick names BtnAboutClick. The second form's
// caption "About it" is the name the tests find its window by.
const bool kFormsRegistered = [] {
  StoredObject button{"TButton", "BtnAbout", {}, {}, 0};
  button.properties.push_back({"Caption", Value::Text("About"), 0});
  button.properties.push_back({"OnClick", Value::Identifier("BtnAboutClick"), 0});
  StoredObject main{"TOpeningForm", "OpeningForm", {}, {button}, 0};
  main.properties.push_back({"Caption", Value::Text("Main"), 0});
  Register(main);
  StoredObject about{"TAboutForm", "AboutForm", {}, {}, 0};
  about.properties.push_back({"Caption", Value::Text("About it"), 0});
  about.properties.push_back({"OnClose", Value::Identifier("FormClose"), 0});
  Register(about);
  return true;
}();

TOpeningForm* Opening = nullptr;

// The order matters. Initialize comes first, and the fourth test shows that Show before it fails.
// The main form is created first, and the second window is then owned by its window. Run then
// plays the screen's script.
void CreateBothAndRun() {
  gui::Application->Initialize();
  gui::Application->CreateForm(Opening);
  gui::Application->CreateForm(About);
  gui::Application->Run();
}

// Keeps only window creation, show, hide and close events, so the expected list in the first test
// names just those. For example, "window About it" marks the moment the second form's window is
// made.
std::vector<std::string> WindowEvents(const gui::headless::Screen& screen) {
  std::vector<std::string> events;
  std::copy_if(screen.events.begin(), screen.events.end(), std::back_inserter(events), [](const std::string& e) {
    return e.starts_with("window ") || e.starts_with("show") || e.starts_with("hide ") || e == "close";
  });
  return events;
}

TEST(SecondForm, IsShownOwnedByTheMainWindowHiddenWhenClosedAndShownAgain) {
  TAboutForm::Log().clear();
  TAboutForm::fail_to_close = false;
  gui::headless::Screen screen;
  screen.script = {
      [](gui::headless::Person& person) { person.Click("BtnAbout"); },
      [](gui::headless::Person& person) { person.CloseWindow("About it"); },  // its close box
      [](gui::headless::Person& person) { person.Click("BtnAbout"); },
      [](gui::headless::Person&) { About->Close(); },  // from the program
      [](gui::headless::Person& person) { person.Click("BtnAbout"); },
      [](gui::headless::Person&) { About->Hide(); },  // no OnClose
      [](gui::headless::Person& person) { person.Close(); },
  };
  ASSERT_EQ(gui::RunApplication(CreateBothAndRun, gui::headless::MakeBackendFactory(screen)), 0);
  EXPECT_TRUE(screen.errors.empty()) << screen.errors.front();
  // There are two entries: one from the close box and one from About->Close(), each while shown.
  // The Hide in the sixth step hides the form without calling OnClose.
  EXPECT_EQ(TAboutForm::Log(), (std::vector<std::string>{"OnClose while shown", "OnClose while shown"}));
  // One window for the second form, made on its first Show, owned by the main one.
  ASSERT_EQ(screen.windows.size(), 2u);
  EXPECT_EQ(screen.windows[0].owner, "");
  EXPECT_EQ(screen.windows[1].owner, "Main");
  // Three show/hide pairs for the second window follow its three clicks. The last hide comes from
  // Hide(), and "close" comes from the person closing the main window.
  EXPECT_EQ(WindowEvents(screen),
            (std::vector<std::string>{"window Main", "show", "window About it", "show About it", "hide About it",
                                      "show About it", "hide About it", "show About it", "hide About it", "close"}));
}

// The third script step must never run, because closing the main form ends Run even though the
// second form is still shown.
TEST(SecondForm, ClosingTheMainFormEndsTheRunWhileAnotherIsShown) {
  gui::headless::Screen screen;
  screen.script = {
      [](gui::headless::Person& person) { person.Click("BtnAbout"); },
      [](gui::headless::Person&) { Opening->Close(); },
      [](gui::headless::Person&) { ADD_FAILURE() << "the run went on after the main form closed"; },
  };
  ASSERT_EQ(gui::RunApplication(CreateBothAndRun, gui::headless::MakeBackendFactory(screen)), 0);
  ASSERT_EQ(screen.windows.size(), 2u);
  EXPECT_TRUE(screen.windows[0].closed);
}

// With fail_to_close set, FormClose throws after it logs. The script checks inside the run that
// the window is still visible after the failed close, and only then closes the main form.
TEST(SecondForm, AFailureInOnCloseIsShownAndTheWindowStays) {
  TAboutForm::Log().clear();
  TAboutForm::fail_to_close = true;
  gui::headless::Screen screen;
  screen.script = {
      [](gui::headless::Person& person) { person.Click("BtnAbout"); },
      [](gui::headless::Person& person) { person.CloseWindow("About it"); },
      [&screen](gui::headless::Person& person) {
        ASSERT_EQ(screen.windows.size(), 2u);
        EXPECT_TRUE(screen.windows[1].visible) << "the window after its OnClose failed";
        person.Close();
      },
  };
  ASSERT_EQ(gui::RunApplication(CreateBothAndRun, gui::headless::MakeBackendFactory(screen)), 0);
  TAboutForm::fail_to_close = false;
  EXPECT_EQ(screen.errors, std::vector<std::string>{"not now"});
  // The error box is owned by the window whose OnClose failed, named by its caption.
  EXPECT_EQ(screen.error_owners, std::vector<std::string>{"About it"}) << "the box's owner";
  ASSERT_EQ(screen.windows.size(), 2u);
  // Closing the main window at the end leaves the second one hidden.
  EXPECT_FALSE(screen.windows[1].visible) << "the window after the main one closed";
}

// Each entry runs as the whole program and must make RunApplication return 1 with exactly one
// message. That message is found either in the screen's errors or in FailuresShownWithoutBackend.
TEST(SecondForm, ShowHideAndCloseSayWhatTheyNeed) {
  struct Case {
    const char* what;
    void (*entry)();
    std::string message;
  };
  const Case cases[] = {
      {"shown before Initialize",
       [] {
         gui::Application->CreateForm(Opening);
         gui::Application->CreateForm(About);
         About->Show();
       },
       "form 'AboutForm': shown before Application->Initialize"},
      {"a form the application did not make",
       [] {
         // Made directly rather than by Application->CreateForm, so Hide must refuse it and name
         // it by the name set here.
         TAboutForm form;
         form.SetName("Loose");
         form.Hide();
       },
       "form 'Loose': Hide is for a form made by Application->CreateForm"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    gui::headless::Screen screen;
    // A list that lives across runs, cleared so that each case sees only its own failures.
    gui::headless::FailuresShownWithoutBackend().clear();
    EXPECT_EQ(gui::RunApplication(c.entry, gui::headless::MakeBackendFactory(screen)), 1);
    std::vector<std::string> shown = screen.errors;
    for (const auto& failure : gui::headless::FailuresShownWithoutBackend()) shown.push_back(failure.message);
    EXPECT_EQ(shown, std::vector<std::string>{c.message});
  }
}

}  // namespace
