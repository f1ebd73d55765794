// How windows look: the frame and caption buttons a form gets from its
// BorderStyle and BorderIcons, and the scroll bars a memo shows from its
// ScrollBars and WordWrap.
#include <gtest/gtest.h>

#include "gui/core/window_look.h"

namespace {

using gui::FormFrame;
using enum gui::TFormBorderStyle;

// Each constant is the one-bit mask of a single border icon, so a case's allowed icons are the OR
// of the ones it names, e.g. kSystem | kMin allows the system menu and the minimise box only.
constexpr gui::TBorderIcons kSystem = gui::BorderIconBit(gui::TBorderIcon::biSystemMenu);
constexpr gui::TBorderIcons kMin = gui::BorderIconBit(gui::TBorderIcon::biMinimize);
constexpr gui::TBorderIcons kMax = gui::BorderIconBit(gui::TBorderIcon::biMaximize);
constexpr gui::TBorderIcons kHelp = gui::BorderIconBit(gui::TBorderIcon::biHelp);

// Fields in FormFrame's order: caption, sizeable, dialog_frame, tool_window,
// system_menu, minimize_box, maximize_box, help_button.
FormFrame Frame(bool caption, bool sizeable, bool dialog, bool tool, bool menu, bool min, bool max, bool help) {
  // FormFrame is brace-initialised by position, so the argument order must match the struct's
  // field order listed above; reordering a field would silently shift every expected value.
  return {caption, sizeable, dialog, tool, menu, min, max, help};
}

// Each case pairs a border style and an icon set with the whole frame FrameOf must give. Together
// the cases pin these rules: a box appears only when the system menu is allowed, bsNone loses the
// caption and every button, dialogs and tool windows get no minimise box (and no maximise box),
// and help shows only when neither the minimise nor the maximise box is shown.
TEST(FormFrame, FollowsTheBorderStyleAndTheIconsItAllows) {
  struct Case {
    const char* name;
    gui::TFormBorderStyle border;
    gui::TBorderIcons icons;
    FormFrame expected;
  };
  const Case cases[] = {
      {"the main window: fixed frame, minimise box", bsSingle, kSystem | kMin,
       Frame(true, false, false, false, true, true, false, false)},
      {"a fixed frame never gets a maximise box", bsSingle, kSystem | kMin | kMax,
       Frame(true, false, false, false, true, true, false, false)},
      {"a sizeable frame gets every box", bsSizeable, kSystem | kMin | kMax,
       Frame(true, true, false, false, true, true, true, false)},
      {"boxes need the system menu", bsSizeable, kMin | kMax | kHelp,
       Frame(true, true, false, false, false, false, false, false)},
      {"no border: no caption, no buttons", bsNone, kSystem | kMin | kMax | kHelp,
       Frame(false, false, false, false, false, false, false, false)},
      {"a dialog has no minimise or maximise box", bsDialog, kSystem | kMin | kMax,
       Frame(true, false, true, false, true, false, false, false)},
      {"a dialog with a help button", bsDialog, kSystem | kHelp,
       Frame(true, false, true, false, true, false, false, true)},
      {"help only without minimise or maximise", bsSingle, kSystem | kMin | kHelp,
       Frame(true, false, false, false, true, true, false, false)},
      {"help on a fixed frame without boxes", bsSingle, kSystem | kHelp,
       Frame(true, false, false, false, true, false, false, true)},
      {"a tool window has no minimise box", bsToolWindow, kSystem | kMin,
       Frame(true, false, false, true, true, false, false, false)},
      {"a sizeable tool window has no maximise box", bsSizeToolWin, kSystem | kMin | kMax,
       Frame(true, true, false, true, true, false, false, false)},
      {"no icons at all", bsSizeable, 0, Frame(true, true, false, false, false, false, false, false)},
  };
  for (const Case& c : cases) {
    // One loop checks every case, so SCOPED_TRACE adds the case's name to any failure below.
    SCOPED_TRACE(c.name);
    const FormFrame frame = gui::FrameOf(c.border, c.icons);
    // Comparing field by field makes a failing expectation name the exact flag that differs.
    EXPECT_EQ(frame.caption, c.expected.caption);
    EXPECT_EQ(frame.sizeable, c.expected.sizeable);
    EXPECT_EQ(frame.dialog_frame, c.expected.dialog_frame);
    EXPECT_EQ(frame.tool_window, c.expected.tool_window);
    EXPECT_EQ(frame.system_menu, c.expected.system_menu);
    EXPECT_EQ(frame.minimize_box, c.expected.minimize_box);
    EXPECT_EQ(frame.maximize_box, c.expected.maximize_box);
    EXPECT_EQ(frame.help_button, c.expected.help_button);
  }
}

using enum gui::TScrollStyle;

// Each style is checked twice. Without word wrap, the bars follow the table. With word wrap, the
// horizontal bar is always off and the vertical bar is unchanged. The auto styles expect the same
// bars as the fixed ones, e.g. ssAutoBoth gives both.
TEST(MemoScrollBars, FollowTheStyleAndWrappingDropsTheHorizontalBar) {
  struct Case {
    gui::TScrollStyle style;
    bool horizontal;  // without word wrap
    bool vertical;
  };
  const Case cases[] = {
      {ssNone, false, false},          {ssHorizontal, true, false},   {ssVertical, false, true}, {ssBoth, true, true},
      {ssAutoHorizontal, true, false}, {ssAutoVertical, false, true}, {ssAutoBoth, true, true},
  };
  for (const Case& c : cases) {
    // The style is traced as its integer value, since the case carries no name for it.
    SCOPED_TRACE(static_cast<int>(c.style));
    const gui::MemoScrollBars unwrapped = gui::ScrollBarsOf(c.style, false);
    EXPECT_EQ(unwrapped.horizontal, c.horizontal);
    EXPECT_EQ(unwrapped.vertical, c.vertical);
    const gui::MemoScrollBars wrapped = gui::ScrollBarsOf(c.style, true);
    EXPECT_FALSE(wrapped.horizontal);
    EXPECT_EQ(wrapped.vertical, c.vertical);
  }
}

}  // namespace
