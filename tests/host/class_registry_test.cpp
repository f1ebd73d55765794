// Classes known by name: each registers itself where it is defined.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "app/unit1/unit1.h"
#include "gui/core/class_builder.h"
#include "gui/core/controls.h"
#include "gui/core/error.h"
#include "gui/core/form.h"

namespace {

// Lookup is checked by pointer identity: FindClass must return the very ClassInfo that StaticClass
// returns. Abstract steps of the hierarchy, a control that is not registered, a name differing
// only in case, and the empty string must all give nullptr.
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
    // Because the pointers are compared, a lookup that returned an equal copy of the descriptor
    // would fail here.
    EXPECT_EQ(gui::FindClass(c.name), c.info);
  }
  // What a stored form can create.
  for (const char* name : {"TButton", "TLabel", "TMemo"}) {
    SCOPED_TRACE(name);
    const gui::ClassInfo* info = gui::FindClass(name);
    ASSERT_NE(info, nullptr);
    // ASSERT_TRUE inside the loop ends the whole test on the first class that cannot be created,
    // so the Create call below never runs on such a class.
    ASSERT_TRUE(info->IsCreatable());
    // The created object must report the same descriptor it was created from, so an object built
    // from a stored form knows the class it was found under.
    EXPECT_EQ(&info->Create()->Class(), info);
  }
}

// This class exists only to claim the name "TButton" with a descriptor of its own, so the registry
// has a second class under a taken name to refuse.
class TSecondButton : public gui::TButton {
  GUI_DECLARE_CLASS()
};
const gui::ClassInfo& TSecondButton::StaticClass() {
  // Being a function-local static constexpr, the descriptor has one address for the life of the
  // program, and the pointer comparisons in these tests rely on that.
  static constexpr gui::ClassInfo info =
      gui::DescribeClass<TSecondButton>("TButton", &gui::TButton::StaticClass, gui::kAbstract);
  return info;
}

// Registering the identical descriptor a second time must not throw. A different descriptor under
// the same name must throw gui::Error with this exact message and leave the first one in place.
TEST(ClassRegistry, ANameBelongsToOneClass) {
  // The same class again changes nothing; another class under its name is refused.
  EXPECT_NO_THROW(gui::RegisterComponentClass(gui::TButton::StaticClass()));
  try {
    gui::RegisterComponentClass(TSecondButton::StaticClass());
    // This line is reached only if the second registration did not throw.
    ADD_FAILURE() << "registered a second TButton";
  } catch (const gui::Error& e) {
    EXPECT_EQ(std::string(e.what()), "class 'TButton': registered twice, by two classes");
  }
  // The refused registration must not have replaced the original entry.
  EXPECT_EQ(gui::FindClass("TButton"), &gui::TButton::StaticClass());
}

// Two of a program's classes under one name, "TTwice".
class TTwiceOne : public gui::TButton {
  GUI_DECLARE_CLASS()
};
// TTwiceOne and TTwiceOther both describe themselves as "TTwice", so registering both collides.
const gui::ClassInfo& TTwiceOne::StaticClass() {
  static constexpr gui::ClassInfo info =
      gui::DescribeClass<TTwiceOne>("TTwice", &gui::TButton::StaticClass, gui::kAbstract);
  return info;
}
class TTwiceOther : public gui::TButton {
  GUI_DECLARE_CLASS()
};
const gui::ClassInfo& TTwiceOther::StaticClass() {
  static constexpr gui::ClassInfo info =
      gui::DescribeClass<TTwiceOther>("TTwice", &gui::TButton::StaticClass, gui::kAbstract);
  return info;
}

// At start-up nothing can be shown: a second class under a taken name is
// kept, and the first lookup, inside the program's entry block, throws it.
TEST(ClassRegistryDeathTest, ASecondClassUnderANameAtStartUpIsSaidByTheFirstLookup) {
  // EXPECT_EXIT runs the block in a child process, so the two conflicting registrations never
  // reach this process's registry. At start-up a ClassRegistration does not throw; the conflict is
  // raised by the next FindClass, even for an unrelated name such as TLabel. The message then
  // carries ": give each class a name". Exit code 0 means nothing was thrown, and the test fails.
  EXPECT_EXIT(
      {
        const gui::ClassRegistration one(TTwiceOne::StaticClass());
        const gui::ClassRegistration other(TTwiceOther::StaticClass());
        try {
          gui::FindClass("TLabel");
        } catch (const gui::Error& e) {
          std::fprintf(stderr, "%s\n", e.what());
          std::exit(1);
        }
        std::exit(0);
      },
      testing::ExitedWithCode(1), "class 'TTwice': registered twice, by two classes: give each class a name");
}

TEST(ClassRegistry, ListsEveryClassByNameAndWhatEachPropertyTakes) {
  // The list must be sorted by Name, and each entry must round-trip through FindClass. This shows
  // that no listed name is shadowed by another class.
  const std::vector<const gui::ClassInfo*> classes = gui::RegisteredClasses();
  EXPECT_TRUE(std::is_sorted(classes.begin(), classes.end(),
                             [](const gui::ClassInfo* a, const gui::ClassInfo* b) { return a->Name() < b->Name(); }));
  for (const gui::ClassInfo* info : classes) EXPECT_EQ(gui::FindClass(info->Name()), info) << info->Name();
  for (const gui::ClassInfo* known : {&gui::TButton::StaticClass(), &gui::TLabel::StaticClass(),
                                      &gui::TMemo::StaticClass(), &TFormMain::StaticClass()}) {
    EXPECT_NE(std::find(classes.begin(), classes.end(), known), classes.end()) << known->Name();
  }

  // TButton's parent is TWinControl, not TControl directly.
  EXPECT_EQ(gui::TButton::StaticClass().Parent(), &gui::TWinControl::StaticClass());
  // A class lists its own properties only, in the order it publishes them.
  const auto own = gui::TButton::StaticClass().OwnProperties();
  // OwnProperties leaves out inherited properties, so TButton's list holds only what TButton
  // itself adds.
  ASSERT_EQ(own.size(), 1u);
  EXPECT_EQ(own[0].name, "OnClick");

  struct Case {
    const gui::ClassInfo* info;
    std::string_view property;
    std::string_view takes;
    bool is_event;
  };
  // Each case names the class that declares the property, such as Left on TControl. The lookup
  // below searches only own properties, so naming a subclass there would not find it. `takes` is
  // the text describing accepted values; `is_event` marks handler-valued properties.
  const Case cases[] = {
      {&gui::TControl::StaticClass(), "Left", "an integer from -32768 to 32767", false},
      {&gui::TControl::StaticClass(), "Caption", "a string", false},
      {&gui::TLabel::StaticClass(), "AutoSize", "True or False", false},
      {&gui::TMemo::StaticClass(), "ScrollBars",
       "one of ssNone, ssHorizontal, ssVertical, ssBoth, ssAutoHorizontal, ssAutoVertical, ssAutoBoth", false},
      {&gui::TForm::StaticClass(), "BorderIcons", "a set of any of biSystemMenu, biMinimize, biMaximize, biHelp",
       false},
      {&gui::TForm::StaticClass(), "ActiveControl", "the name of a TWinControl of the form, or nil", false},
      {&gui::TForm::StaticClass(), "Icon.Data", "binary data", false},
      {&gui::TForm::StaticClass(), "OnCreate", "the name of a handler the form publishes, or nil", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.property));
    const auto properties = c.info->OwnProperties();
    const auto found = std::find_if(properties.begin(), properties.end(),
                                    [&](const gui::ClassInfo::PropertyDescription& p) { return p.name == c.property; });
    // ASSERT_NE stops the test if a property is missing, before `found` is dereferenced.
    ASSERT_NE(found, properties.end());
    EXPECT_EQ(found->takes, c.takes);
    EXPECT_EQ(found->is_event, c.is_event);
  }
}

}  // namespace
