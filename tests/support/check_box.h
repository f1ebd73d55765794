// A control that exists only in the tests, a check box: its class, with its
// kind, its state's key and its table, is all the core takes. The person
// ticks the native box; the core takes the new state, shows it and runs
// OnClick. The host tests show it on the in-memory back end, the back end's
// tests on real windows, with its native control registered there.
#pragma once

#include <variant>

#include "gui/core/class_builder.h"
#include "gui/core/controls.h"
#include "gui/core/handler.h"

namespace gui::test {

inline constexpr ControlKind kCheckBoxKind{"test check box"};
inline constexpr PropertyKey kChecked{"checked"};

class TCheckBox : public TWinControl, public ChildControl {
  GUI_DECLARE_CLASS()

 public:
  TCheckBox() : ChildControl(this) {}

  bool Checked() const { return checked_; }
  void SetChecked(bool checked) {
    checked_ = checked;
    if (Peer() != nullptr) Peer()->SetProperty(kChecked, checked_);
  }
  TNotifyEvent OnClick;

  ControlDescription Description() const override { return DescribedAs(kCheckBoxKind, {{kChecked, checked_}}); }

 protected:
  void ChangedByPerson(PropertyKey key, const PropertyValue& value) override {
    const bool* checked = std::get_if<bool>(&value);
    if (key != kChecked || checked == nullptr) return;
    SetChecked(*checked);
    RunHandler(*this, OnClick, this);
  }

 private:
  bool checked_ = false;
};

inline const ClassInfo& TCheckBox::StaticClass() {
  static constexpr PropertyInfo kProperties[] = {
      publish::Boolean<&TCheckBox::SetChecked>("Checked"),
      publish::Event<&TCheckBox::OnClick>("OnClick"),
  };
  static constexpr ClassInfo info =
      DescribeClass<TCheckBox>("TTestCheckBox", &TWinControl::StaticClass, kCreatable, {.properties = kProperties});
  return info;
}
inline const ClassRegistration kTCheckBoxRegistration(TCheckBox::StaticClass());

}  // namespace gui::test
