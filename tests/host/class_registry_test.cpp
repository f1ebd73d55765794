// Classes known by name: each registers itself where it is defined.
#include <gtest/gtest.h>

#include <string>

#include "app/unit1/unit1.h"
#include "gui/core/class_builder.h"
#include "gui/core/controls.h"
#include "gui/core/error.h"
#include "gui/core/form.h"

namespace {

TEST(ClassRegistry, TheStandardControlsAndTheMainWindowAreKnownByName) {
  struct Case {
    const char* name;
    const gui::ClassInfo* info;  // nullptr: not known by name
  };
  const Case cases[] = {
      {"TButton", &gui::TButton::StaticClass()},
      {"TLabel", &gui::TLabel::StaticClass()},
      {"TMemo", &gui::TMemo::StaticClass()},
      {"TFormMain", &TFormMain::StaticClass()},
      // Abstract steps of the hierarchy are never stored by name.
      {"TControl", nullptr},
      {"TWinControl", nullptr},
      {"TForm", nullptr},
      {"TCheckBox", nullptr},
      {"tbutton", nullptr},
      {"", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(gui::FindClass(c.name), c.info);
  }
  // What a stored form can create.
  for (const char* name : {"TButton", "TLabel", "TMemo"}) {
    SCOPED_TRACE(name);
    const gui::ClassInfo* info = gui::FindClass(name);
    ASSERT_NE(info, nullptr);
    ASSERT_TRUE(info->IsCreatable());
    EXPECT_EQ(&info->Create()->Class(), info);
  }
}

class TSecondButton : public gui::TButton {
  GUI_DECLARE_CLASS()
};
const gui::ClassInfo& TSecondButton::StaticClass() {
  static const gui::ClassInfo info = gui::ClassBuilder<TSecondButton>("TButton", &gui::TButton::StaticClass()).Build();
  return info;
}

TEST(ClassRegistry, ANameBelongsToOneClass) {
  // The same class again changes nothing; another class under its name is refused.
  EXPECT_NO_THROW(gui::RegisterComponentClass(gui::TButton::StaticClass()));
  try {
    gui::RegisterComponentClass(TSecondButton::StaticClass());
    ADD_FAILURE() << "registered a second TButton";
  } catch (const gui::Error& e) {
    EXPECT_EQ(std::string(e.what()), "class 'TButton': registered twice, by two classes");
  }
  EXPECT_EQ(gui::FindClass("TButton"), &gui::TButton::StaticClass());
}

}  // namespace
