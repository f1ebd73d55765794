#pragma once
// The order Tab moves the keyboard focus in on a form, and where it starts.

#include <vector>

namespace gui {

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

}  // namespace gui
