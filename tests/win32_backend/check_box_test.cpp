// A control that exists only in the tests, the check box of tests/support, on
// real windows: its state goes down to the native box, and a click or Space
// on the box comes back up as a press that the core turns into a new state.
#include <windows.h>

#include <gtest/gtest.h>

#include "gui/core/controls.h"
#include "tests/support/check_box.h"
#include "tests/win32_backend/backend_fixture.h"

namespace {

using namespace gui;
using namespace gui::backend_test;
using gui::test::TCheckBox;

LRESULT CheckOf(HWND box) { return SendMessageW(box, BM_GETCHECK, 0, 0); }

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

  SetFocus(native);
  SendMessageW(native, WM_KEYDOWN, VK_SPACE, 0);
  SendMessageW(native, WM_KEYUP, VK_SPACE, 0);
  Pump();
  EXPECT_EQ(clicks, 2);
  EXPECT_EQ(CheckOf(native), BST_CHECKED) << "after Space";

  // Changed by the program, not the person: the box follows, and reports nothing.
  box.SetChecked(false);
  EXPECT_EQ(CheckOf(native), BST_UNCHECKED);
  EXPECT_EQ(clicks, 2);
  EXPECT_EQ(Fixture::Handle(button), GetWindow(native, GW_HWNDPREV))
      << "the box after the button in the window's order";
}

}  // namespace
