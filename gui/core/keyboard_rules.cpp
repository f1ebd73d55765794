#include "gui/core/keyboard_rules.h"

#include <algorithm>

#include "gui/core/form.h"

namespace gui {

TabCycle TabCycleOf(const TForm& form) {
  TabCycle cycle;
  // By TabOrder, equal ones in creation order: each goes after every stop
  // not above it. A form holds few controls, and this keeps the program
  // free of a general sort.
  for (std::size_t i = 0; i < form.ComponentCount(); ++i) {
    auto* control = ComponentAs<TWinControl>(&form.Component(i));
    if (control == nullptr) continue;
    auto at = cycle.stops.end();
    while (at != cycle.stops.begin() && (*(at - 1))->TabOrder() > control->TabOrder()) --at;
    cycle.stops.insert(at, control);
  }
  if (cycle.stops.empty()) return cycle;
  const auto active = std::find(cycle.stops.begin(), cycle.stops.end(), form.ActiveControl());
  cycle.first_focus = active != cycle.stops.end() ? *active : cycle.stops.front();
  return cycle;
}

std::vector<TControl*> WindowOrderOf(const TForm& form, const TabCycle& cycle) {
  std::vector<TControl*> order(cycle.stops.begin(), cycle.stops.end());
  for (std::size_t i = 0; i < form.ComponentCount(); ++i) {
    auto* control = ComponentAs<TControl>(&form.Component(i));
    if (control != nullptr && std::find(order.begin(), order.end(), control) == order.end()) order.push_back(control);
  }
  return order;
}

bool StartsGroup(const TabCycle& cycle, const TControl& control) {
  return !cycle.stops.empty() && cycle.stops.front() == &control;
}

InputRules InputRulesOf(bool takes_focus, bool pressable) {
  InputRules rules;
  rules.click_focuses = takes_focus;
  rules.click_presses = pressable;
  // Keys reach only the control with the focus.
  rules.space_presses = pressable && takes_focus;
  return rules;
}

std::vector<std::optional<std::size_t>> DefaultControls(const std::vector<InputRules>& controls) {
  std::vector<std::optional<std::size_t>> defaults(controls.size());
  for (std::size_t i = 0; i < controls.size(); ++i) {
    if (controls[i].space_presses) defaults[i] = i;
  }
  return defaults;
}

}  // namespace gui
