// A control that exists only in the tests, the check box of tests/support, on
// real windows, with its native control registered here, outside the back
// end: its state goes down to the native box, and a click or Space on the
// box comes back up as the person's change, which the core takes and shows.
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include "gui/core/controls.h"
#include "tests/support/check_box.h"
#include "tests/win32_backend/backend_fixture.h"

namespace {

using namespace gui;
using namespace gui::backend_test;
using gui::test::kChecked;
using gui::test::TCheckBox;

// The box shows the state the core gives it: a click or Space reports the
// state the person asked for, and the core decides what the box shows.
class CheckBoxWindow final : public ChildWindow {
 public:
  CheckBoxWindow(FormWindow& form, const ControlDescription& control, ControlEvents& events)
      : ChildWindow(form, {L"BUTTON", BS_CHECKBOX, 0, true, {.click_focuses = true}}, control, control.text, events) {
    Show(control.Flag(kChecked));
  }

  void SetProperty(PropertyKey key, const PropertyValue& value) override {
    if (const bool* checked = std::get_if<bool>(&value); key == kChecked && checked != nullptr) Show(*checked);
  }

  void Notify(WORD code) noexcept override {
    if (code == BN_CLICKED)
      Events().PropertyChanged(kChecked, SendMessageW(Handle(), BM_GETCHECK, 0, 0) != BST_CHECKED);
  }

 private:
  void Show(bool checked) { SendMessageW(Handle(), BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0); }
};

const win32::NativeControlRegistration kCheckBoxWindow(gui::test::kCheckBoxKind,
                                                       [](FormWindow& form, const ControlDescription& control,
                                                          ControlEvents& events) -> std::unique_ptr<ChildWindow> {
                                                         return std::make_unique<CheckBoxWindow>(form, control, events);
                                                       });

LRESULT CheckOf(HWND box) { return SendMessageW(box, BM_GETCHECK, 0, 0); }

void PressSpace(HWND box) {
  SetFocus(box);
  SendMessageW(box, WM_KEYDOWN, VK_SPACE, 0);
  SendMessageW(box, WM_KEYUP, VK_SPACE, 0);
  Pump();
}

TEST(CheckBox, ShowsTheCoresStateAndTurnsOverOnAClickOrSpace) {
  Fixture f;
  TButton& button = f.Add<TButton>("Button", 8, 8, 100, 24);
  TCheckBox& box = f.Add<TCheckBox>("Option", 8, 40, 100, 20);
  box.SetTabOrder(1);
  box.SetCaption("Option");
  box.SetChecked(true);
  int clicks = 0;
  box.OnClick = [&](TObject*) { ++clicks; };
  f.Create();
  f.Window().Show();
  const HWND native = Fixture::Handle(box);

  EXPECT_EQ(StyleOf(native) & BS_TYPEMASK, static_cast<DWORD>(BS_CHECKBOX)) << "the core, not the box, decides";
  EXPECT_TRUE(StyleOf(native) & WS_TABSTOP);
  EXPECT_EQ(TextOf(native), L"Option");
  EXPECT_EQ(CheckOf(native), BST_CHECKED) << "the stored state";

  SendMessageW(native, BM_CLICK, 0, 0);
  EXPECT_EQ(clicks, 1);
  EXPECT_FALSE(box.Checked());
  EXPECT_EQ(CheckOf(native), BST_UNCHECKED) << "after a click";

  PressSpace(native);
  EXPECT_EQ(clicks, 2);
  EXPECT_TRUE(box.Checked());
  EXPECT_EQ(CheckOf(native), BST_CHECKED) << "after Space";

  // Changed by the program, not the person: the box follows, and reports nothing.
  box.SetChecked(false);
  EXPECT_EQ(CheckOf(native), BST_UNCHECKED);
  EXPECT_EQ(clicks, 2);
  EXPECT_EQ(Fixture::Handle(button), GetWindow(native, GW_HWNDPREV))
      << "the box after the button in the window's order";
}

// A throwing OnClick runs through the one runner, as a button's does: the
// program goes on, with the state the person asked for.
TEST(CheckBox, AThrowingHandlerLeavesTheProgramRunning) {
  Fixture f;
  TCheckBox& box = f.Add<TCheckBox>("Option", 8, 8, 100, 20);
  int clicks = 0;
  box.OnClick = [&](TObject*) {
    ++clicks;
    throw std::runtime_error("no tick");
  };
  f.Create();
  f.Window().Show();
  const HWND native = Fixture::Handle(box);
  SendMessageW(native, BM_CLICK, 0, 0);
  PressSpace(native);
  EXPECT_EQ(clicks, 2);
  EXPECT_FALSE(box.Checked());
  EXPECT_EQ(CheckOf(native), BST_UNCHECKED);
}

}  // namespace
