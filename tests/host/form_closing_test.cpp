// Closing forms and their failures, as the core decides them: the main
// form's OnCloseQuery and OnClose before Run returns, the other forms hidden
// first, a failure in any form's handler shown once in a box of that form's,
// and a form that never loads a handler of the wrong signature.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "gui/backends/headless/headless_backend.h"
#include "gui/core/application.h"
#include "gui/core/class_builder.h"
#include "gui/core/error.h"
#include "gui/core/form_loader.h"
#include "gui/core/resources.h"
#include "gui/core/stream/stream_error.h"
#include "gui/core/stream/stream_writer.h"

namespace {

using gui::headless::Person;
using gui::stream::StoredObject;
using gui::stream::Value;

// What the handlers did, in order, and what they are to do.
struct Record {
  // Handlers append here in the order they are called, and each test compares the whole sequence.
  std::vector<std::string> log;
  // For example, with 1 the first close attempt is refused and the second goes through, giving two
  // "main OnCloseQuery" entries.
  int refusals = 0;               // OnCloseQuery keeps the main form this many times
  // The handler throws on every call while this stays true; the script's second step clears it.
  bool query_fails = false;       // OnCloseQuery throws
  // With -1 the counter is never decremented, so every call throws.
  int activate_failures = 0;      // the second form's OnActivate throws this many times (-1: always)
  // The handler clears the flag before throwing, so only the first OnClose fails.
  bool main_close_fails = false;  // the main form's OnClose throws, once
};
// The handlers receive only the sender, so they read their instructions and write their log
// through this global. Each test resets it with `{}`.
Record g_record;

class TSecondForm;
// Application->CreateForm fills this in CreateBothAndRun. In the never-created test it stays
// nullptr.
TSecondForm* Second = nullptr;

class TFirstForm : public gui::TForm {
  GUI_DECLARE_CLASS()

 public:
  // The loader fills this field from the stored child named BtnSecond, because kFields publishes
  // it under that name.
  gui::TButton* BtnSecond = nullptr;
  void BtnSecondClick(gui::TObject*);
  // can_close is changed only to refuse. The throw comes before the refusal check, so a failing
  // query never uses up a refusal.
  void FormCloseQuery(gui::TObject*, bool& can_close) {
    g_record.log.push_back("main OnCloseQuery");
    if (g_record.query_fails) throw std::runtime_error("cannot tell");
    if (g_record.refusals > 0) {
      --g_record.refusals;
      can_close = false;
    }
  }
  void FormClose(gui::TObject*) {
    // Every expected log reads "while shown", which pins OnClose to before the main form is
    // hidden.
    g_record.log.push_back(Visible() ? "main OnClose while shown" : "main OnClose while hidden");
    if (g_record.main_close_fails) {
      g_record.main_close_fails = false;
      throw std::runtime_error("not saved");
    }
  }
};
TFirstForm* First = nullptr;

class TSecondForm : public gui::TForm {
  GUI_DECLARE_CLASS()

 public:
  // The handler logs before it throws, so a failing activation still appears in the log.
  void FormActivate(gui::TObject*) {
    g_record.log.push_back("second OnActivate");
    if (g_record.activate_failures != 0) {
      if (g_record.activate_failures > 0) --g_record.activate_failures;
      throw std::runtime_error("lines: no line 1 of 1");
    }
  }
  void FormClose(gui::TObject*) { g_record.log.push_back("second OnClose"); }
};

// Defined after TSecondForm is complete, because calling Show through the pointer needs the full
// type.
void TFirstForm::BtnSecondClick(gui::TObject*) { Second->Show(); }

// The stored form's OnClick, OnCloseQuery and OnClose name handlers by string, and they bind only
// to names listed in kMethods.
const gui::ClassInfo& TFirstForm::StaticClass() {
  using namespace gui::publish;
  static constexpr gui::FieldInfo kFields[] = {Field<&TFirstForm::BtnSecond>("BtnSecond")};
  static constexpr gui::MethodInfo kMethods[] = {
      Method<&TFirstForm::BtnSecondClick>("BtnSecondClick"),
      Method<&TFirstForm::FormCloseQuery>("FormCloseQuery"),
      Method<&TFirstForm::FormClose>("FormClose"),
  };
  static constexpr gui::ClassInfo info = gui::DescribeClass<TFirstForm>(
      "TFirstForm", &gui::TForm::StaticClass, gui::kCreatable, {.fields = kFields, .methods = kMethods});
  return info;
}

// No fields are published, since the stored second form has no child components.
const gui::ClassInfo& TSecondForm::StaticClass() {
  using namespace gui::publish;
  static constexpr gui::MethodInfo kMethods[] = {
      Method<&TSecondForm::FormActivate>("FormActivate"),
      Method<&TSecondForm::FormClose>("FormClose"),
  };
  static constexpr gui::ClassInfo info =
      gui::DescribeClass<TSecondForm>("TSecondForm", &gui::TForm::StaticClass, gui::kCreatable, {.methods = kMethods});
  return info;
}

// These namespace-scope objects register both classes during static initialisation, so the stored
// forms' class names are known before any test runs.
const gui::ClassRegistration kFirstFormRegistration(TFirstForm::StaticClass());
const gui::ClassRegistration kSecondFormRegistration(TSecondForm::StaticClass());

// The root is written to a byte stream and added as a FORMDATA resource under its class name.
// Growing the outer vector moves the inner vectors, whose buffers stay put, so every earlier
// stream's bytes keep their address.
void Register(const StoredObject& root) {
  static std::vector<std::vector<std::uint8_t>> streams;
  streams.push_back(gui::stream::WriteStream(root));
  gui::LazarusResources().Add(root.class_name, "FORMDATA", streams.back());
}

// The lambda runs once at static initialisation, after the registrations above in this file, and
// stores both forms before any test creates them.
const bool kFormsRegistered = [] {
  StoredObject button{"TButton", "BtnSecond", {}, {}, 0};
  // The button's OnClick names BtnSecondClick, which TFirstForm publishes.
  button.properties.push_back({"OnClick", Value::Identifier("BtnSecondClick"), 0});
  StoredObject first{"TFirstForm", "FirstForm", {}, {button}, 0};
  first.properties.push_back({"Caption", Value::Text("First"), 0});
  first.properties.push_back({"OnCloseQuery", Value::Identifier("FormCloseQuery"), 0});
  first.properties.push_back({"OnClose", Value::Identifier("FormClose"), 0});
  Register(first);
  StoredObject second{"TSecondForm", "SecondForm", {}, {}, 0};
  second.properties.push_back({"Caption", Value::Text("Second"), 0});
  second.properties.push_back({"OnActivate", Value::Identifier("FormActivate"), 0});
  second.properties.push_back({"OnClose", Value::Identifier("FormClose"), 0});
  Register(second);
  return true;
}();

// In these tests, closing First ends Run. "Run returned" is logged only when Run comes back
// normally.
void CreateBothAndRun() {
  gui::Application->Initialize();
  gui::Application->CreateForm(First);
  gui::Application->CreateForm(Second);
  gui::Application->Run();
  g_record.log.push_back("Run returned");
}

// Each case picks a way to close and how the handlers behave. The script's second step runs only
// if the form was kept, and its third step flags a run that went on after the main form closed.
TEST(MainForm, OnCloseQueryMayKeepItAndOnCloseRunsBeforeRunReturns) {
  struct Case {
    const char* name;
    int refusals;
    bool query_fails;
    bool close_fails;
    void (*close)(Person&);
    std::vector<std::string> log;
    std::vector<std::string> errors;
  };
  // close_box acts as the user on the window; from_the_program calls Close directly. Both must
  // produce the same log.
  auto close_box = [](Person& person) { person.Close(); };
  auto from_the_program = [](Person&) { First->Close(); };
  const std::vector<std::string> closed = {"main OnCloseQuery", "main OnClose while shown", "Run returned"};
  const std::vector<std::string> kept_once = {"main OnCloseQuery", "main OnCloseQuery", "main OnClose while shown",
                                              "Run returned"};
  // A failing OnCloseQuery is reported once in screen.errors and keeps the form. The second step
  // then clears query_fails, so the next attempt closes it.
  const Case cases[] = {
      {"its close box", 0, false, false, close_box, closed, {}},
      {"Close() from the program", 0, false, false, from_the_program, closed, {}},
      {"kept once by OnCloseQuery", 1, false, false, close_box, kept_once, {}},
      {"kept once by OnCloseQuery, then Close()", 1, false, false, from_the_program, kept_once, {}},
      {"OnCloseQuery fails once: kept",
       0,
       true,
       false,
       close_box,
       std::vector<std::string>{"main OnCloseQuery", "main OnCloseQuery", "main OnClose while shown", "Run returned"},
       {"cannot tell"}},
      {"OnClose fails once: kept",
       0,
       false,
       true,
       close_box,
       std::vector<std::string>{"main OnCloseQuery", "main OnClose while shown", "main OnCloseQuery",
                                "main OnClose while shown", "Run returned"},
       {"not saved"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The global is reset so that refusals or flags left over from one case cannot affect the
    // next.
    g_record = {};
    g_record.refusals = c.refusals;
    g_record.query_fails = c.query_fails;
    g_record.main_close_fails = c.close_fails;
    gui::headless::Screen screen;
    screen.script = {
        c.close,
        [&c](Person& person) {
          EXPECT_TRUE(person.Window().visible) << "the main window after it was kept";
          g_record.query_fails = false;
          c.close(person);
        },
        [](Person&) { ADD_FAILURE() << "the run went on after the main form closed"; },
    };
    // The headless backend drives the script against `screen`. Status 0 means the run ended
    // normally.
    ASSERT_EQ(gui::RunApplication(CreateBothAndRun, gui::headless::MakeBackendFactory(screen)), 0);
    EXPECT_EQ(g_record.log, c.log);
    EXPECT_EQ(screen.errors, c.errors);
    ASSERT_FALSE(screen.windows.empty());
    // windows[0] is the first form's window.
    EXPECT_TRUE(screen.windows[0].closed);
  }
}

// A second form whose OnActivate fails: the failure is shown once, in a box
// of that form's, the form stays shown, and closing the main form hides it
// first and ends the run with status 0.
TEST(SecondForm, AFailingOnActivateIsShownOnceAndClosingTheMainFormStillEndsTheRun) {
  g_record = {};
  // Every activation would fail, yet the log expected below holds one "second OnActivate", so the
  // form is activated once and the single error matches it.
  g_record.activate_failures = -1;
  gui::headless::Screen screen;
  screen.script = {
      [](Person& person) { person.Click("BtnSecond"); },
      [](Person& person) { person.ActivateWindow("Second"); },  // as the Show makes it
      [&screen](Person& person) {
        EXPECT_TRUE(screen.windows.at(1).visible) << "the second form after its OnActivate failed";
        ASSERT_EQ(person.Window().caption, "First");
        person.Close();
      },
  };
  ASSERT_EQ(gui::RunApplication(CreateBothAndRun, gui::headless::MakeBackendFactory(screen)), 0);
  EXPECT_EQ(screen.errors, std::vector<std::string>{"lines: no line 1 of 1"});
  // The error box belongs to the second form, whose handler failed.
  EXPECT_EQ(screen.error_owners, std::vector<std::string>{"Second"});
  ASSERT_EQ(screen.windows.size(), 2u);
  EXPECT_FALSE(screen.windows[1].visible) << "the second form after the main one closed";
  EXPECT_TRUE(screen.windows[0].closed);
  // Hidden before the main window went, with no OnClose of its own.
  const auto hidden = std::find(screen.events.begin(), screen.events.end(), "hide Second");
  // An iterator comparison orders the two events. If "hide Second" were missing, `hidden` would be
  // the end iterator and the check would fail.
  const auto closed = std::find(screen.events.begin(), screen.events.end(), "close");
  EXPECT_TRUE(hidden < closed) << "the second form was not hidden before the main window closed";
  // There is no "second OnClose": hiding the second form when the main one closes does not run its
  // OnClose.
  EXPECT_EQ(g_record.log, (std::vector<std::string>{"second OnActivate", "main OnCloseQuery",
                                                    "main OnClose while shown", "Run returned"}));
}

void RunUntilLogOff() {
  static gui::headless::Screen screen;
  g_record = {};
  // If OnCloseQuery were asked, this refusal would be logged; the anchored regex below requires
  // that it was not.
  g_record.refusals = 1;  // the session's end asks no one
  screen.script = {[](Person& person) { person.LogOff(); }};
  // Registered before the run so that the log is printed on the process exit the log-off causes
  // inside RunApplication.
  std::atexit([] {
    for (const std::string& line : g_record.log) std::fputs(("[" + line + "]").c_str(), stderr);
    std::fputs("\n", stderr);
  });
  gui::RunApplication(CreateBothAndRun, gui::headless::MakeBackendFactory(screen));
  // Reached only if RunApplication returns, and exit code 3 then fails the expectation of 0.
  std::exit(3);
}

TEST(MainFormDeathTest, TheSessionsEndRunsOnCloseWithoutAskingOnCloseQuery) {
  // The threadsafe style re-runs the test binary for this test alone in the child, rather than
  // forking the current process.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The ^ anchor requires OnClose to be the first logged line, so no OnCloseQuery came before it.
  EXPECT_EXIT(RunUntilLogOff(), testing::ExitedWithCode(0), "^\\[main OnClose while shown\\]\n");
}

// OnCloseQuery names a handler of its own signature; one of the sender alone
// is refused where the form is loaded, and so is the other way round.
TEST(OnCloseQuery, AHandlerOfAnotherSignatureIsRefusedByName) {
  struct Case {
    const char* event;
    const char* handler;
    std::string message;
  };
  // Each event is bound to the other one's handler. LoadForm must throw a StreamError naming the
  // class, the handler and the expected signature. The match is by substring, so the error may add
  // context.
  const Case cases[] = {
      {"OnCloseQuery", "FormClose",
       "TFirstForm's handler 'FormClose' is not a void (TObject* sender, bool& can_close)"},
      {"OnClose", "FormCloseQuery", "TFirstForm's handler 'FormCloseQuery' is not a void (TObject* sender)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.event);
    StoredObject button{"TButton", "BtnSecond", {}, {}, 0};
    StoredObject root{"TFirstForm", "FirstForm", {}, {button}, 0};
    root.properties.push_back({c.event, Value::Identifier(c.handler), 0});
    const std::vector<std::uint8_t> bytes = gui::stream::WriteStream(root);
    // The form is built directly, not through Application, so only LoadForm's binding is
    // exercised.
    TFirstForm form;
    std::string message;
    try {
      gui::LoadForm(form, bytes);
    } catch (const gui::stream::StreamError& e) {
      message = e.what();
    }
    EXPECT_NE(message.find(c.message), std::string::npos) << message;
  }
}

// Through a form reference CreateForm never filled, as a program that forgot
// to create the form calls it (the call itself is what the sanitizer would stop).
__attribute__((no_sanitize("undefined"))) void CallThroughAnEmptyReference(void (TSecondForm::*action)()) {
  // Show, Hide or Close is then entered with a null `this`, and the test below expects each to end
  // the run with an error naming TSecondForm.
  TSecondForm* volatile never_created = nullptr;  // read back: unknown to the compiler
  (never_created->*action)();
}

TEST(SecondForm, ShowHideAndCloseOnAFormNeverCreatedNameItsClass) {
  struct Case {
    const char* name;
    void (*entry)();
  };
  const Case cases[] = {
      {"Show", [] { CallThroughAnEmptyReference(&TSecondForm::Show); }},
      {"Hide", [] { CallThroughAnEmptyReference(&TSecondForm::Hide); }},
      {"Close", [] { CallThroughAnEmptyReference(&TSecondForm::Close); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gui::headless::Screen screen;
    // The lambda given to RunApplication captures nothing, so it reaches the current case's entry
    // through this static.
    static void (*entry)();
    entry = c.entry;
    ASSERT_EQ(gui::RunApplication(
                  [] {
                    gui::Application->Initialize();
                    gui::Application->CreateForm(First);
                    entry();
                  },
                  gui::headless::MakeBackendFactory(screen)),
              1);
    ASSERT_EQ(screen.errors.size(), 1u);
    const std::string& message = screen.errors[0];
    EXPECT_EQ(
        message.rfind(std::string(c.name) + " on a form that was never created (Application->CreateForm made no ", 0),
        0u)
        << message;
    EXPECT_NE(message.find("TSecondForm"), std::string::npos) << message;
    // The message must name the form that was missing, not the one that was created.
    EXPECT_EQ(message.find("TFirstForm"), std::string::npos) << "a form that was created: " << message;
  }
}

}  // namespace
