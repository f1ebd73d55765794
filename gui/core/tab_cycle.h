#pragma once
// How the keyboard and the mouse move through a form: the order Tab takes,
// where the focus starts, and what a click, Space or Enter does to a control.

#include <vector>

#include "gui/core/backend.h"

namespace gui {

class TControl;
class TForm;
class TWinControl;

struct TabCycle {
  std::vector<TWinControl*> stops;     // in the order Tab visits them
  TWinControl* first_focus = nullptr;  // one of `stops`, or none when there is none
};

// The form's own controls that take the focus, by TabOrder (equal ones in
// creation order). The focus starts on the form's ActiveControl when it is
// one of them, else on the first.
TabCycle TabCycleOf(const TForm& form);

// The order of the form's own controls on its window: the tab stops as Tab
// visits them, then the controls that take no focus, in creation order. A
// screen reader names a control after the text before it, and a text that
// labels no control comes after them all.
std::vector<TControl*> WindowOrderOf(const TForm& form, const TabCycle& cycle);

// A control that takes the focus gets it from a click as well as from Tab. A
// control that can be pressed is pressed by a click, and, while it has the
// focus, by Space and by Enter: the focused button is the form's default one.
InputRules InputRulesOf(bool takes_focus, bool pressable);

}  // namespace gui
