#pragma once
// How the keyboard and the mouse move through a form: the order Tab takes,
// where the focus starts, which control starts a group, what a click and
// Space do to a control, and which control Enter presses.

#include <cstddef>
#include <optional>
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

// As in a dialog, the first stop starts the group: a screen reader naming a
// control from the label before it looks no further back than this.
bool StartsGroup(const TabCycle& cycle, const TControl& control);

// A control that takes the focus gets it from a click as well as from Tab. A
// control that can be pressed is pressed by a click, and, while it has the
// focus, by Space.
InputRules InputRulesOf(bool takes_focus, bool pressable);

// The form's default control while each control has the focus, the controls
// given in creation order by whether a key can press them (InputRules'
// space_presses): the focused control when a key can press it, else none. So
// Enter presses the focused button and nothing else; in a log it does nothing.
std::vector<std::optional<std::size_t>> DefaultControls(const std::vector<InputRules>& controls);

}  // namespace gui
