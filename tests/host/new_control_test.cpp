// A control that exists only in the tests, a check box (tests/support): it is
// loaded from a stored form by name, bound to fields by the loader's type
// rule, shown by the in-memory back end as it is, ticked by the scripted
// person, and its state goes down to its peer and comes back up from it.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "gui/backends/headless/headless_backend.h"
#include "gui/core/application.h"
#include "gui/core/class_builder.h"
#include "gui/core/controls.h"
#include "gui/core/error.h"
#include "gui/core/form.h"
#include "gui/core/form_loader.h"
#include "gui/core/keyboard_rules.h"
#include "gui/core/stream/stream_error.h"
#include "gui/core/stream/stream_writer.h"
#include "tests/support/check_box.h"

namespace {

using gui::stream::StoredObject;
using gui::stream::StreamError;
using gui::stream::Value;

using gui::headless::Key;
using gui::headless::Person;
using gui::test::kChecked;
using gui::test::TCheckBox;

struct NoSessionEnd final : gui::ApplicationEvents {
  [[noreturn]] void SessionEnded() noexcept override { std::abort(); }
};

// A check box with a third state: a check box to any field typed as one.
class TTriStateCheckBox : public TCheckBox {
  GUI_DECLARE_CLASS()
};

const gui::ClassInfo& TTriStateCheckBox::StaticClass() {
  static constexpr gui::ClassInfo info =
      gui::DescribeClass<TTriStateCheckBox>("TTestTriStateCheckBox", &TCheckBox::StaticClass, gui::kCreatable);
  return info;
}
const gui::ClassRegistration kTTriStateCheckBoxRegistration(TTriStateCheckBox::StaticClass());

// Fields typed as a base class take any control derived from it.
class TOptionsForm : public gui::TForm {
  GUI_DECLARE_CLASS()

 public:
  gui::TWinControl* AnyControl = nullptr;
  TCheckBox* Option = nullptr;
  TTriStateCheckBox* TriState = nullptr;
};

const gui::ClassInfo& TOptionsForm::StaticClass() {
  static constexpr gui::FieldInfo kFields[] = {
      gui::publish::Field<&TOptionsForm::AnyControl>("AnyControl"),
      gui::publish::Field<&TOptionsForm::Option>("Option"),
      gui::publish::Field<&TOptionsForm::TriState>("TriState"),
  };
  static constexpr gui::ClassInfo info = gui::DescribeClass<TOptionsForm>("TTestOptionsForm", &gui::TForm::StaticClass,
                                                                          gui::kCreatable, {.fields = kFields});
  return info;
}
const gui::ClassRegistration kTOptionsFormRegistration(TOptionsForm::StaticClass());

StoredObject Child(const char* class_name, const char* name, std::vector<gui::stream::StoredProperty> properties = {}) {
  return {class_name, name, std::move(properties), {}};
}

StoredObject OptionsForm(const char* any_control, const char* option, const char* tri_state) {
  return {"TTestOptionsForm",
          "OptionsForm",
          {{"ClientWidth", Value::Integer(200)}, {"ClientHeight", Value::Integer(100)}},
          {Child(any_control, "AnyControl",
                 {{"Left", Value::Integer(8)},
                  {"Top", Value::Integer(8)},
                  {"Width", Value::Integer(90)},
                  {"Height", Value::Integer(20)},
                  {"Caption", Value::Text("Any")}}),
           Child(option, "Option",
                 {{"Left", Value::Integer(8)},
                  {"Top", Value::Integer(32)},
                  {"Width", Value::Integer(90)},
                  {"Height", Value::Integer(20)},
                  {"Caption", Value::Text("Option")},
                  {"TabOrder", Value::Integer(1)},
                  {"Checked", Value::Boolean(true)}}),
           Child(tri_state, "TriState", {{"TabOrder", Value::Integer(2)}})}};
}

// The in-memory back end, its scripted person and the form's runner, with a
// failure shown to the person as the application shows it.
struct ShownOptions {
  gui::headless::Screen screen;  // outlives the form's peers, which record into it
  std::unique_ptr<gui::Backend> backend = gui::headless::MakeBackendFactory(screen)();
  gui::TApplication application{gui::headless::MakeBackendFactory(screen)};
  TOptionsForm& form = application.InsertComponent(std::make_unique<TOptionsForm>());

  ShownOptions() {
    application.Initialize();
    gui::LoadForm(form, gui::stream::WriteStream(OptionsForm("TButton", "TTestCheckBox", "TTestTriStateCheckBox")));
  }
  void Run(std::vector<std::function<void(Person&)>> script) {
    screen.script = std::move(script);
    form.CreateWindowAndControls(*backend);
    NoSessionEnd session;
    backend->Run(*form.Window(), session);
  }
  bool ShownChecked() const { return screen.windows.at(0).Control("Option").Get<bool>(kChecked); }
};

TEST(NewControl, IsLoadedShownAndChangedWithNoChangeToTheBackEnd) {
  ShownOptions shown;
  TOptionsForm& form = shown.form;
  // The base-typed field took the stored button; each field its own kind.
  ASSERT_NE(form.AnyControl, nullptr);
  EXPECT_EQ(&form.AnyControl->Class(), &gui::TButton::StaticClass());
  ASSERT_NE(form.Option, nullptr);
  EXPECT_TRUE(form.Option->Checked());
  ASSERT_NE(form.TriState, nullptr);

  int clicks = 0;
  std::vector<bool> seen;  // what the box showed: as stored, at each OnClick, after the program's change
  form.Option->OnClick = [&](gui::TObject*) {
    ++clicks;
    seen.push_back(shown.ShownChecked());
  };
  shown.Run({
      [&](Person&) { seen.push_back(shown.ShownChecked()); },  // as stored
      [](Person& person) { person.Click("Option"); },          // focuses it; its tick is the change next
      [](Person& person) { person.Change("Option", kChecked, false); },
      [](Person& person) { person.Press(Key::Space); },  // nothing of the core's: the box's own
      [](Person& person) { person.Change("Option", kChecked, true); },
      [&](Person&) { form.Option->SetChecked(false); },  // the program's change: no OnClick
      [&](Person&) { seen.push_back(shown.ShownChecked()); },
      [](Person& person) { person.Close(); },
  });

  const gui::headless::ControlState& box = shown.screen.windows.at(0).Control("Option");
  EXPECT_EQ(box.kind, gui::test::kCheckBoxKind);
  EXPECT_EQ(box.text, "Option");
  EXPECT_EQ(box.bounds, (gui::Bounds{8, 32, 90, 20}));
  EXPECT_TRUE(box.tab_stop);
  EXPECT_FALSE(box.group_start);  // the button before it starts the group
  EXPECT_EQ(box.input, gui::InputRulesOf(true, false)) << "a change, not a press";
  EXPECT_EQ(box.properties, (std::vector<gui::ControlProperty>{{kChecked, false}}));
  EXPECT_EQ(clicks, 2);
  EXPECT_EQ(seen, (std::vector<bool>{true, false, true, false})) << "the core's state reached the peer before OnClick";
  EXPECT_FALSE(form.Option->Checked());
  EXPECT_EQ(shown.screen.windows.at(0).focus, "Option");
  EXPECT_TRUE(shown.screen.errors.empty()) << shown.screen.errors.front();
}

// A handler that throws on a control whose state comes up, or on a button:
// the person sees the failure, and the program goes on to the next step.
TEST(NewControl, AThrowingHandlerIsShownAndTheProgramGoesOn) {
  struct Case {
    const char* name;
    std::function<void(TOptionsForm&)> fail;
    std::function<void(Person&)> step;
  };
  const Case cases[] = {
      {"the check box's OnClick",
       [](TOptionsForm& form) { form.Option->OnClick = [](gui::TObject*) { throw std::runtime_error("no tick"); }; },
       [](Person& person) { person.Change("Option", kChecked, false); }},
      {"the button's OnClick",
       [](TOptionsForm& form) {
         static_cast<gui::TButton*>(form.AnyControl)->OnClick = [](gui::TObject*) {
           throw std::runtime_error("no tick");
         };
       },
       [](Person& person) { person.Click("AnyControl"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ShownOptions shown;
    c.fail(shown.form);
    bool went_on = false;
    shown.Run({c.step, c.step, [&](Person&) { went_on = true; }, [](Person& person) { person.Close(); }});
    EXPECT_EQ(shown.screen.errors, (std::vector<std::string>{"no tick", "no tick"}));
    EXPECT_TRUE(went_on);
  }
  ShownOptions shown;
  shown.form.Option->OnClick = [](gui::TObject*) { throw std::runtime_error("no tick"); };
  shown.Run({[](Person& person) { person.Change("Option", kChecked, false); }});
  EXPECT_FALSE(shown.ShownChecked()) << "the state taken before the handler failed";
}

TEST(NewControl, TheScriptChangesOnlyWhatTheControlShows) {
  const std::function<void(Person&)> steps[] = {
      [](Person& person) { person.Change("AnyControl", kChecked, true); },    // a button has no tick
      [](Person& person) { person.Change("Option", kChecked, 1); },           // not a truth value
      [](Person& person) { person.Change("Option", gui::kReadOnly, true); },  // a memo's
  };
  for (const auto& step : steps) {
    ShownOptions shown;
    EXPECT_THROW(shown.Run({step}), gui::Error);
    EXPECT_TRUE(shown.form.Option->Checked());
  }
}

TEST(NewControl, TheFieldTypeRuleHoldsBothWays) {
  struct Case {
    const char* name;
    const char* any_control;
    const char* option;
    const char* tri_state;
    std::string fault;  // "" when it loads
  };
  const Case cases[] = {
      {"a field typed as a base takes a derived class", "TTestTriStateCheckBox", "TTestTriStateCheckBox",
       "TTestTriStateCheckBox", ""},
      {"a field typed as a base takes any control below it", "TMemo", "TTestCheckBox", "TTestTriStateCheckBox", ""},
      {"a stored class that is only a base of the field's type", "TButton", "TTestCheckBox", "TTestCheckBox",
       "the field 'TriState' of TTestOptionsForm holds a TTestTriStateCheckBox, not a TTestCheckBox"},
      {"a stored class beside the field's type", "TButton", "TButton", "TTestTriStateCheckBox",
       "the field 'Option' of TTestOptionsForm holds a TTestCheckBox, not a TButton"},
      {"a class that is not a control in a control field", "TTestOptionsForm", "TTestCheckBox", "TTestTriStateCheckBox",
       "a TTestOptionsForm cannot be placed on a form"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TOptionsForm form;
    try {
      gui::LoadForm(form, gui::stream::WriteStream(OptionsForm(c.any_control, c.option, c.tri_state)));
      EXPECT_EQ(c.fault, "") << "loaded";
      EXPECT_EQ(form.AnyControl->Class().Name(), c.any_control);
    } catch (const StreamError& e) {
      EXPECT_EQ(e.fault(), c.fault);
    }
  }
}

}  // namespace
