// A control that exists only in the tests, a check box (tests/support): it is
// loaded from a stored form by name, bound to fields by the loader's type
// rule, shown by the in-memory back end as it is, pressed by the person
// through the core's input rules, and its state goes down to its peer.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "gui/backends/headless/headless_backend.h"
#include "gui/core/class_builder.h"
#include "gui/core/controls.h"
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

TEST(NewControl, IsLoadedShownAndPressedWithNoChangeToTheBackEnd) {
  gui::headless::Screen screen;  // outlives the form's peers, which record into it
  auto backend = gui::headless::MakeBackendFactory(screen)();
  TOptionsForm form;
  gui::LoadForm(form, gui::stream::WriteStream(OptionsForm("TButton", "TTestCheckBox", "TTestTriStateCheckBox")));
  // The base-typed field took the stored button; each field its own kind.
  ASSERT_NE(form.AnyControl, nullptr);
  EXPECT_EQ(&form.AnyControl->Class(), &gui::TButton::StaticClass());
  ASSERT_NE(form.Option, nullptr);
  EXPECT_TRUE(form.Option->Checked());
  ASSERT_NE(form.TriState, nullptr);

  screen.script = {[](gui::headless::Person& person) { person.Click("Option"); },
                   [](gui::headless::Person& person) { person.Press(gui::headless::Key::Space); },
                   [](gui::headless::Person& person) { person.Click("Option"); },
                   [](gui::headless::Person& person) { person.Close(); }};
  int clicks = 0;
  form.Option->OnClick = [&](gui::TObject*) { ++clicks; };
  form.CreateWindowAndControls(*backend);

  const gui::headless::ControlState& shown = screen.windows.at(0).Control("Option");
  EXPECT_EQ(shown.kind, gui::kCheckBoxKind);
  EXPECT_TRUE(shown.checked);
  EXPECT_EQ(shown.text, "Option");
  EXPECT_EQ(shown.bounds, (gui::Bounds{8, 32, 90, 20}));
  EXPECT_TRUE(shown.tab_stop);
  EXPECT_FALSE(shown.group_start);  // the button before it starts the group
  EXPECT_EQ(shown.input, gui::InputRulesOf(true, true));

  // Click (focus and press), Space on the focused box, click again.
  NoSessionEnd application;
  backend->Run(*form.Window(), application);
  EXPECT_EQ(clicks, 3);
  EXPECT_FALSE(form.Option->Checked());
  EXPECT_FALSE(screen.windows.at(0).Control("Option").checked) << "the state reached the peer";
  EXPECT_EQ(screen.windows.at(0).focus, "Option");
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
