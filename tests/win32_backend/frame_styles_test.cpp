// Tests of the Win32 back end: frame styles.
#include <windows.h>

#include <gtest/gtest.h>

#include "gui/backends/win32/form_style.h"
#include "gui/core/form.h"
#include "gui/core/window_look.h"

namespace {

using namespace gui;

// Each case turns a border style and an icon set into a frame with FrameOf, then into window
// styles, and compares the style and extended style words whole, so one extra or missing bit fails
// the case.
TEST(FrameStyles, FollowBorderStyleAndIcons) {
  using enum TFormBorderStyle;
  constexpr TBorderIcons kSystem = BorderIconBit(TBorderIcon::biSystemMenu);
  constexpr TBorderIcons kMin = BorderIconBit(TBorderIcon::biMinimize);
  constexpr TBorderIcons kMax = BorderIconBit(TBorderIcon::biMaximize);
  constexpr TBorderIcons kHelp = BorderIconBit(TBorderIcon::biHelp);
  // Every expected style word carries WS_CLIPCHILDREN, whatever the border.
  constexpr DWORD kBase = WS_CLIPCHILDREN;
  struct Case {
    const char* name;
    TFormBorderStyle border;
    TBorderIcons icons;
    DWORD style, ex_style;
  };
  // The expectations set the rules: caption boxes need the system menu, bsSingle drops the
  // maximise box, bsNone is a bare popup, bsDialog and both tool windows drop the minimise and
  // maximise boxes, and the help button appears only where no minimise box is shown.
  const Case cases[] = {
      {"fixed frame with minimise box", bsSingle, kSystem | kMin, kBase | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, 0},
      {"fixed frame never gets a maximise box", bsSingle, kSystem | kMin | kMax,
       kBase | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, 0},
      {"sizeable frame with every box", bsSizeable, kSystem | kMin | kMax,
       kBase | WS_CAPTION | WS_THICKFRAME | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX, 0},
      {"boxes need the system menu", bsSizeable, kMin | kMax, kBase | WS_CAPTION | WS_THICKFRAME, 0},
      {"no border has no caption buttons", bsNone, kSystem | kMin | kMax, kBase | WS_POPUP, 0},
      {"dialog frame: system menu only", bsDialog, kSystem | kMin | kMax, kBase | WS_CAPTION | WS_SYSMENU,
       WS_EX_DLGMODALFRAME},
      {"dialog frame with help button", bsDialog, kSystem | kHelp, kBase | WS_CAPTION | WS_SYSMENU,
       WS_EX_DLGMODALFRAME | WS_EX_CONTEXTHELP},
      {"help button not beside a minimise box", bsSingle, kSystem | kMin | kHelp,
       kBase | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, 0},
      {"tool window", bsToolWindow, kSystem | kMin, kBase | WS_CAPTION | WS_SYSMENU, WS_EX_TOOLWINDOW},
      {"sizeable tool window", bsSizeToolWin, kSystem | kMax, kBase | WS_CAPTION | WS_THICKFRAME | WS_SYSMENU,
       WS_EX_TOOLWINDOW},
  };
  for (const Case& c : cases) {
    const win32::WindowStyles styles = win32::FormWindowStyles(FrameOf(c.border, c.icons));
    // EXPECT rather than ASSERT lets the loop go on, and the case name marks which one failed.
    EXPECT_EQ(styles.style, c.style) << c.name;
    EXPECT_EQ(styles.ex_style, c.ex_style) << c.name;
  }
}

}  // namespace
