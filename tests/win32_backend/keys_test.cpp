// Tests of the Win32 back end, on real windows: tab stops, the keys that move
// the focus and press the focused button, F10, Alt and the context-menu keys.
#include <windows.h>

#include <commctrl.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "gui/backends/win32/win32_text.h"
#include "gui/core/application.h"
#include "gui/core/controls.h"
#include "gui/core/error.h"
#include "gui/core/form.h"
#include "gui/core/resources.h"
#include "tests/win32_backend/backend_fixture.h"

namespace {

using namespace gui;
using namespace gui::backend_test;

TEST(TabStops, FollowTabOrderAndTheFocusStartsOnTheFirst) {
  struct Case {
    const char* name;
    bool active_control;  // the form names the memo as its active control
  };
  for (const Case& c : {Case{"first tab stop", false}, Case{"the form's active control", true}}) {
    Fixture f;
    // Created in one order, tabbed through in another.
    TButton& late = f.Add<TButton>("Late", 8, 8, 100, 20);
    late.SetTabOrder(1);
    TButton& early = f.Add<TButton>("Early", 8, 40, 100, 20);
    early.SetTabOrder(0);
    f.Add<TLabel>("Label", 8, 70, 100, 20);
    TMemo& memo = f.Add<TMemo>("Memo", 8, 100, 100, 60);
    memo.SetTabOrder(2);
    if (c.active_control) f.form->SetActiveControl(&memo);
    f.Create();
    f.Window().Show();

    const HWND main = f.Main();
    const HWND e = Fixture::Handle(early), l = Fixture::Handle(late), m = Fixture::Handle(memo);
    EXPECT_EQ(GetNextDlgTabItem(main, e, FALSE), l) << std::string(c.name) + ": after Early";
    EXPECT_EQ(GetNextDlgTabItem(main, l, FALSE), m) << std::string(c.name) + ": after Late";
    EXPECT_EQ(GetNextDlgTabItem(main, m, FALSE), e) << std::string(c.name) + ": after Memo";
    EXPECT_EQ(GetFocus(), c.active_control ? m : e) << std::string(c.name) + ": focus when first shown";
    EXPECT_EQ(f.activations, 1) << std::string(c.name) + ": activations when first shown";
  }
}

// A key press as the message loop gets it, handled as Run handles it.
void PressKey(HWND target, WPARAM key) {
  MSG message{target, WM_KEYDOWN, key, 1, 0, {}};
  if (!IsDialogMessageW(GetAncestor(target, GA_ROOT), &message)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  Pump();
}

TEST(Keys, MoveTheFocusAndPressTheFocusedButton) {
  Fixture f;
  TButton& button = f.Add<TButton>("Button", 8, 8, 100, 20);
  TMemo& memo = f.Add<TMemo>("Memo", 8, 40, 100, 60);
  memo.SetTabOrder(1);
  memo.SetReadOnly(true);
  int clicks = 0;
  button.OnClick = [&](TObject* sender) {
    ++clicks;
    EXPECT_TRUE(sender == &button) << "the click's sender";
  };
  f.Create();
  f.Window().Show();
  const HWND b = Fixture::Handle(button), m = Fixture::Handle(memo);

  struct Step {
    const char* name;
    WPARAM key;
    HWND focus_after;
    int clicks_after;
  };
  const Step steps[] = {
      {"Enter on the button presses it", VK_RETURN, b, 1},
      {"Tab from the button reaches the memo", VK_TAB, m, 1},
      {"Enter in the memo presses nothing", VK_RETURN, m, 1},
      {"Tab from the memo is not kept by it", VK_TAB, b, 1},
      {"Enter again", VK_RETURN, b, 2},
      {"Escape on the button does nothing", VK_ESCAPE, b, 2},
      {"Tab to the memo again", VK_TAB, m, 2},
      {"Escape in the memo does nothing", VK_ESCAPE, m, 2},
      {"Tab back from the memo", VK_TAB, b, 2},
  };
  for (const Step& step : steps) {
    PressKey(GetFocus(), step.key);
    EXPECT_EQ(GetFocus(), step.focus_after) << step.name;
    EXPECT_EQ(clicks, step.clicks_after) << step.name;
    // Only the person closes the window: no key of theirs does it behind their back.
    EXPECT_TRUE(!f.Window().Closed() && IsWindowVisible(f.Main())) << step.name;
  }

  // The answers the dialog manager works from.
  SetFocus(b);
  EXPECT_EQ(SendMessageW(f.Main(), DM_GETDEFID, 0, 0), static_cast<LRESULT>(MAKELRESULT(101, DC_HASDEFID)))
      << "default button while the button has the focus";
  SetFocus(m);
  EXPECT_EQ(SendMessageW(f.Main(), DM_GETDEFID, 0, 0), static_cast<LRESULT>(0))
      << "default button while the memo has the focus";
  MSG tab{m, WM_KEYDOWN, VK_TAB, 0, 0, {}};
  MSG enter{m, WM_KEYDOWN, VK_RETURN, 0, 0, {}};
  const auto tab_code = SendMessageW(m, WM_GETDLGCODE, VK_TAB, reinterpret_cast<LPARAM>(&tab));
  const auto enter_code = SendMessageW(m, WM_GETDLGCODE, VK_RETURN, reinterpret_cast<LPARAM>(&enter));
  EXPECT_EQ(tab_code & (DLGC_WANTTAB | DLGC_WANTALLKEYS), static_cast<LRESULT>(0)) << "memo's claim on Tab";
  MSG escape{m, WM_KEYDOWN, VK_ESCAPE, 0, 0, {}};
  const auto escape_code = SendMessageW(m, WM_GETDLGCODE, VK_ESCAPE, reinterpret_cast<LPARAM>(&escape));
  EXPECT_EQ(escape_code & DLGC_WANTALLKEYS, static_cast<LRESULT>(0)) << "memo's claim on Escape";
  EXPECT_TRUE(enter_code & DLGC_WANTALLKEYS) << "the memo still claims other keys";

  // A click, and commands that name no control of the form.
  SendMessageW(b, BM_CLICK, 0, 0);
  EXPECT_EQ(clicks, 3) << "clicks after BM_CLICK";
  SendMessageW(f.Main(), WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  SendMessageW(f.Main(), WM_COMMAND, MAKEWPARAM(101, EN_CHANGE), reinterpret_cast<LPARAM>(m));
  EXPECT_EQ(clicks, 3) << "clicks after commands that press nothing";
}

// Keys as a person types them, through the system's input, so that the key
// state the back end reads (Shift held) is theirs: pressed in order, released
// in the order given, else in reverse.
void Type(std::initializer_list<WORD> keys, std::initializer_list<WORD> release_order = {}) {
  std::vector<INPUT> inputs;
  auto add = [&](WORD key, DWORD flags) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = key;
    input.ki.wScan = static_cast<WORD>(MapVirtualKeyW(key, MAPVK_VK_TO_VSC));
    input.ki.dwFlags = flags;
    inputs.push_back(input);
  };
  for (const WORD key : keys) add(key, 0);
  if (release_order.size() != 0) {
    for (const WORD key : release_order) add(key, KEYEVENTF_KEYUP);
  } else {
    for (auto key = std::rbegin(keys); key != std::rend(keys); ++key) add(*key, KEYEVENTF_KEYUP);
  }
  EXPECT_EQ(SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT)), inputs.size())
      << "key events the system took";
}

bool InMenuMode() {
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  return GetGUIThreadInfo(GetCurrentThreadId(), &info) && (info.flags & GUI_INMENUMODE) != 0;
}

// Counts context-menu requests a control gets.
LRESULT CALLBACK CountContextMenus(HWND window, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR, DWORD_PTR count) {
  if (message == WM_CONTEXTMENU) ++*reinterpret_cast<int*>(count);
  return DefSubclassProc(window, message, wparam, lparam);
}

// Only Shift+F10 asks for the focused control's context menu. Plain F10 and
// Alt alone enter the system menu's keyboard mode, as anywhere in Windows;
// Escape leaves it, and the window goes on working: no key of these closed it
// or lost the person's focus.
TEST(Keys, F10AndAltEnterTheSystemMenuOnlyShiftF10AsksForTheContextMenu) {
  struct Case {
    const char* name;
    std::initializer_list<WORD> keys;
    std::initializer_list<WORD> release_order;  // else in reverse
    bool menu_mode;                             // after the keys, before Escape
    int context_menus;                          // requests the focused button got
  };
  const Case cases[] = {
      {"F10", {VK_F10}, {}, true, 0},
      {"Alt alone", {VK_MENU}, {}, true, 0},
      {"Shift+F10", {VK_SHIFT, VK_F10}, {}, false, 1},
      {"Shift+F10, Shift let go first", {VK_SHIFT, VK_F10}, {VK_SHIFT, VK_F10}, false, 1},
  };
  for (const Case& c : cases) {
    const std::string name = std::string(c.name) + ": ";
    Fixture f;
    TButton& button = f.Add<TButton>("Button", 8, 8, 100, 20);
    TMemo& memo = f.Add<TMemo>("Memo", 8, 40, 100, 60);
    memo.SetTabOrder(1);
    int clicks = 0;
    button.OnClick = [&](TObject*) { ++clicks; };
    f.form->SetActiveControl(&button);
    f.Create();
    const HWND main = f.Main();
    const HWND b = Fixture::Handle(button);
    int context_menus = 0;
    SetWindowSubclass(b, CountContextMenus, 0xF10, reinterpret_cast<DWORD_PTR>(&context_menus));
    auto still_working = [&](const std::string& when) {
      EXPECT_TRUE(!f.Window().Closed() && IsWindowVisible(main)) << name + "window shown " + when;
      EXPECT_EQ(GetActiveWindow(), main) << name + "active window " + when;
      EXPECT_EQ(GetFocus(), b) << name + "focus " + when;
    };
    Script script({
                      [&] {
                        EXPECT_EQ(GetFocus(), b) << name + "focus before the keys";
                        Type(c.keys, c.release_order);
                      },
                      [&] {
                        EXPECT_EQ(InMenuMode(), c.menu_mode) << name + "in the system menu's keyboard mode";
                        EXPECT_EQ(context_menus, c.context_menus) << name + "context menus asked for";
                        Type({VK_ESCAPE});
                      },
                      [&] {
                        EXPECT_FALSE(InMenuMode()) << name + "in menu mode after Escape";
                        EXPECT_EQ(context_menus, c.context_menus) << name + "context menus asked for after Escape";
                        still_working("after Escape");
                        Type({VK_SPACE});
                      },
                      [&] {
                        EXPECT_EQ(clicks, 1) << name + "presses after Space";
                        Type({VK_RETURN});
                      },
                      [&] {
                        EXPECT_EQ(clicks, 2) << name + "presses after Enter";
                        still_working("after Space and Enter");
                        PostMessageW(main, WM_CLOSE, 0, 0);
                      },
                  },
                  Script::Pace::kBehindInput);
    script.Start(main);
    f.Run();
    EXPECT_EQ(script.StepsRun(), static_cast<std::size_t>(5)) << name + "steps run before the window closed";
    RemoveWindowSubclass(b, CountContextMenus, 0xF10);
  }
}

}  // namespace
