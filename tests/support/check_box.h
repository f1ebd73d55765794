// A control that exists only in the tests, a check box: a class, its
// description, its registration and its state are all it takes. The host
// tests show it on the in-memory back end, the back end's tests on real
// windows.
#pragma once

#include "gui/core/class_builder.h"
#include "gui/core/controls.h"

namespace gui::test {

class TCheckBox : public TWinControl, public ChildControl {
  GUI_DECLARE_CLASS()

 public:
  bool Checked() const { return checked_; }
  void SetChecked(bool checked) {
    checked_ = checked;
    if (check_peer_ != nullptr) check_peer_->SetChecked(checked_);
  }
  TNotifyEvent OnClick;

  ControlDescription Description() const override {
    ControlDescription description = DescribedAs(kCheckBoxKind);
    description.checked = checked_;
    return description;
  }
  bool Pressable() const override { return true; }
  // A press turns the box over; the native box shows what the core decided.
  void Clicked() noexcept override {
    SetChecked(!checked_);
    if (OnClick) OnClick(this);
  }

 protected:
  void PeerAttached() override { check_peer_ = &RequirePeer(Peer()->AsCheck(), *this, "holds no checked state"); }

 private:
  bool checked_ = false;
  CheckPeer* check_peer_ = nullptr;
};

inline const ClassInfo& TCheckBox::StaticClass() {
  static constexpr PropertyInfo kProperties[] = {
      publish::Boolean<&TCheckBox::SetChecked>("Checked"),
  };
  static constexpr ClassInfo info =
      DescribeClass<TCheckBox>("TTestCheckBox", &TWinControl::StaticClass, kCreatable, {.properties = kProperties});
  return info;
}
inline const ClassRegistration kTCheckBoxRegistration(TCheckBox::StaticClass());

}  // namespace gui::test
