// The order Tab takes through a form's controls, where the focus starts, the
// controls' order on the window, what a click and Space do, and which
// control Enter presses.
#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gui/core/controls.h"
#include "gui/core/form.h"
#include "gui/core/keyboard_rules.h"

namespace {

// One control to create: a kind of "label" makes a TLabel, "memo" a TMemo and any other kind a
// TButton. The tab order is applied only when the created control is a TWinControl.
struct Control {
  const char* kind;  // "button", "memo" or "label"
  const char* name;
  int tab_order;
};

// Turns the cycle's stops into their names, so that the checks below compare plain string lists
// and a failure prints readable names.
std::vector<std::string> Names(const std::vector<gui::TWinControl*>& stops) {
  std::vector<std::string> names;
  for (const gui::TWinControl* stop : stops) names.push_back(stop->Name());
  return names;
}

// Each case builds a fresh form. The stops are sorted by tab order, and equal orders keep creation
// order: First(3), Second(3), Third(1) gives Third, First, Second. The focus starts on the active
// control when one is set, otherwise on the first stop. The window order lists the stops and then
// the controls that take no focus.
TEST(TabCycle, FollowsTabOrderAndStartsOnTheActiveControlOrTheFirstStop) {
  struct Case {
    const char* name;
    std::vector<Control> controls;  // in creation order
    const char* active_control;     // nullptr for none
    std::vector<std::string> stops;
    std::string first_focus;
    std::vector<std::string> window_order;  // the stops, then what takes no focus
  };
  // Shared by the first two cases. Creation order is Late(1), Early(0), Label(0), Memo(2), so the
  // stops are Early, Late, Memo. Label's tab order of 0 does not make it a stop.
  const std::vector<Control> late_early = {
      {"button", "Late", 1}, {"button", "Early", 0}, {"label", "Label", 0}, {"memo", "Memo", 2}};
  const Case cases[] = {
      {"tab order, not creation order; labels take no focus",
       late_early,
       nullptr,
       {"Early", "Late", "Memo"},
       "Early",
       {"Early", "Late", "Memo", "Label"}},
      {"the active control first",
       late_early,
       "Memo",
       {"Early", "Late", "Memo"},
       "Memo",
       {"Early", "Late", "Memo", "Label"}},
      {"equal tab orders keep creation order",
       {{"memo", "First", 3}, {"button", "Second", 3}, {"button", "Third", 1}},
       nullptr,
       {"Third", "First", "Second"},
       "Third",
       {"Third", "First", "Second"}},
      {"the main window",
       {{"label", "LabelCopyright", 0}, {"button", "BtnTest", 0}, {"memo", "mLogger", 1}},
       "BtnTest",
       {"BtnTest", "mLogger"},
       "BtnTest",
       {"BtnTest", "mLogger", "LabelCopyright"}},
      {"only labels: no stop, no focus", {{"label", "One", 0}, {"label", "Two", 0}}, nullptr, {}, "", {"One", "Two"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gui::TForm form;
    for (const Control& control : c.controls) {
      std::unique_ptr<gui::TControl> made;
      // The kind is wrapped in std::string because == on two const char* would compare pointers,
      // not text.
      if (std::string(control.kind) == "label") {
        made = std::make_unique<gui::TLabel>();
      } else if (std::string(control.kind) == "memo") {
        made = std::make_unique<gui::TMemo>();
      } else {
        made = std::make_unique<gui::TButton>();
      }
      made->SetName(control.name);
      // InsertComponent takes ownership, so made is moved-from afterwards; the returned reference
      // is what the rest of the loop uses.
      gui::TControl& inserted = form.InsertComponent(std::move(made));
      if (auto* win_control = gui::ComponentAs<gui::TWinControl>(&inserted))
        win_control->SetTabOrder(control.tab_order);
    }
    // The active control is looked up by name only after every control is inserted, so it can name
    // any of them.
    if (c.active_control != nullptr) {
      form.SetActiveControl(gui::ComponentAs<gui::TWinControl>(form.FindComponent(c.active_control)));
    }
    const gui::TabCycle cycle = gui::TabCycleOf(form);
    EXPECT_EQ(Names(cycle.stops), c.stops);
    EXPECT_EQ(cycle.first_focus != nullptr ? cycle.first_focus->Name() : std::string(), c.first_focus);
    std::vector<std::string> window_order;
    // WindowOrderOf is given the cycle computed above, so the window order is built from those
    // same stops.
    for (const gui::TControl* control : gui::WindowOrderOf(form, cycle)) window_order.push_back(control->Name());
    EXPECT_EQ(window_order, c.window_order);
  }
}

// The other form's button is set as active, yet the focus must start on this form's own button,
// its first stop.
TEST(TabCycle, AnActiveControlOfAnotherFormIsNotWhereTheFocusStarts) {
  gui::TForm other;
  auto& elsewhere = other.InsertComponent(std::make_unique<gui::TButton>());
  gui::TForm form;
  auto& button = form.InsertComponent(std::make_unique<gui::TButton>());
  form.SetActiveControl(&elsewhere);
  EXPECT_EQ(gui::TabCycleOf(form).first_focus, &button);
}

}  // namespace

namespace {

// The expected rules follow the inputs: a click focuses what takes the focus, a click presses what
// is pressable, and Space presses only when both are true.
TEST(InputRules, AClickFocusesWhatTakesTheFocusAndKeysPressOnlyTheFocusedPressable) {
  struct Case {
    const char* name;
    bool takes_focus, pressable;
    gui::InputRules expected;  // click focuses, click presses, Space presses
  };
  const Case cases[] = {
      {"a button", true, true, {true, true, true}},
      {"a memo", true, false, {true, false, false}},
      {"a label", false, false, {false, false, false}},
      {"something pressable that takes no focus: the mouse only", false, true, {false, true, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(gui::InputRulesOf(c.takes_focus, c.pressable), c.expected);
  }
}

// DefaultControls returns one entry per control: the control's own index when Space presses it,
// otherwise nullopt. For example, {button, mouse_only, button} gives {0, nullopt, 2}.
TEST(DefaultControls, EnterPressesTheFocusedControlWhenAKeyPressesItAndNothingElse) {
  const gui::InputRules button = gui::InputRulesOf(true, true);
  const gui::InputRules memo = gui::InputRulesOf(true, false);
  const gui::InputRules label = gui::InputRulesOf(false, false);
  const gui::InputRules mouse_only = gui::InputRulesOf(false, true);
  using Defaults = std::vector<std::optional<std::size_t>>;
  // The main window's controls in creation order: the notice, the button, the log.
  EXPECT_EQ(gui::DefaultControls({label, button, memo}), (Defaults{std::nullopt, 1, std::nullopt}));
  EXPECT_EQ(gui::DefaultControls({button, mouse_only, button}), (Defaults{0, std::nullopt, 2}));
  // No controls give no entries.
  EXPECT_EQ(gui::DefaultControls({}), Defaults{});
}

}  // namespace
