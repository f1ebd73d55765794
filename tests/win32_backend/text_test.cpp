// Tests of the Win32 back end, on real windows: text, the memo, tab stops,
// keys, activation, icons, running, minimising, closing, owners, creation
// failures.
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

#include "backend_fixture.h"
#include "gui/backends/win32/win32_text.h"
#include "gui/core/application.h"
#include "gui/core/controls.h"
#include "gui/core/error.h"
#include "gui/core/form.h"
#include "gui/core/resources.h"

namespace {

using namespace gui;
using namespace gui::backend_test;

// Valid UTF-8 must widen to exactly the expected UTF-16 units. Each invalid input must throw
// gui::Error whose message contains "not valid UTF-8". The last part checks the same conversion
// end to end, on the captions that a created form and button show.
TEST(Text, IsReadAsUtf8) {
  struct Case {
    const char* name;
    std::string text;
    std::wstring expected;
  };
  const Case cases[] = {
      {"empty", "", L""},
      {"ASCII", "TEST THIS", L"TEST THIS"},
      {"two-byte characters", "gr\xC3\xBC\xC3\x9F", L"gr\u00FC\u00DF"},
      {"three-byte character", "\xE2\x82\xAC 5", L"\u20AC 5"},
      {"four-byte character: a surrogate pair", "\xF0\x9F\x98\x80", L"\xD83D\xDE00"},
  };
  // Each case carries its name into the failure, so the one loop still reports which input went
  // wrong. The four-byte case checks that a code point above U+FFFF becomes two wchar_t units,
  // D83D then DE00.
  for (const Case& c : cases) EXPECT_EQ(win32::Widen(c.text), c.expected) << c.name;

  // None of these byte strings is valid UTF-8. Each must be refused with a message that gives the
  // reason, not widened into something.
  const char* invalid[] = {"\xFF", "gr\xC3", "\xC0\xAF", "\xED\xA0\x80", "caf\xE9"};
  for (const char* text : invalid) {
    std::string message;
    // If Widen returned instead of throwing, message would stay empty and the find below would
    // fail. A silent success is therefore caught, not only a wrong message.
    try {
      win32::Widen(text);
    } catch (const Error& e) {
      message = e.what();
    }
    EXPECT_TRUE(message.find("not valid UTF-8") != std::string::npos)
        << "invalid UTF-8 \"" + std::string(text) + "\": " + message;
  }

  // A caption as the stored form holds it.
  Fixture f;
  // The caption is stored as UTF-8 bytes before any window exists. The check below therefore shows
  // the text crossed the UTF-8 to UTF-16 path when the window was made.
  f.form->SetCaption("Gr\xC3\xBC\xC3\x9F Gott");
  TButton& button = f.Add<TButton>("Button", 8, 8, 100, 20);
  button.SetCaption("\xE2\x82\xAC");
  // Create builds the native windows from what was stored. TextOf then reads back the UTF-16 text
  // the system holds.
  f.Create();
  EXPECT_EQ(TextOf(f.Main()), std::wstring(L"Gr\u00FC\u00DF Gott")) << "form caption";
  EXPECT_EQ(TextOf(Fixture::Handle(button)), std::wstring(L"\u20AC")) << "button caption";
}

// Each case gets its own memo, because these style bits are fixed when the edit control is
// created. The first check covers the bits that vary with the settings; the second covers those
// every memo must carry.
TEST(Memo, StyleFollowsScrollBarsWrapAndReadOnly) {
  using enum TScrollStyle;
  // The two bar bits, kept together so that each case can state them in one word.
  constexpr DWORD kBars = WS_HSCROLL | WS_VSCROLL;
  struct Case {
    const char* name;
    TScrollStyle bars;
    bool word_wrap, read_only;
    // Only WS_HSCROLL, WS_VSCROLL, ES_AUTOHSCROLL and ES_READONLY are compared. Every other bit is
    // masked off before the comparison.
    DWORD expected;  // of WS_HSCROLL, WS_VSCROLL, ES_AUTOHSCROLL, ES_READONLY
  };
  // Wrapping removes WS_HSCROLL and ES_AUTOHSCROLL together: ssBoth with wrap gives WS_VSCROLL
  // alone. The automatic settings still map to the plain WS_ bits. Read-only adds ES_READONLY
  // whatever the bars are.
  const Case cases[] = {
      {"automatic bars, no wrap, read-only", ssAutoBoth, false, true, kBars | ES_AUTOHSCROLL | ES_READONLY},
      {"both bars, no wrap", ssBoth, false, false, kBars | ES_AUTOHSCROLL},
      {"wrapping drops the horizontal bar", ssBoth, true, false, WS_VSCROLL},
      {"vertical bar only", ssVertical, false, false, WS_VSCROLL | ES_AUTOHSCROLL},
      {"horizontal bar only", ssAutoHorizontal, false, false, WS_HSCROLL | ES_AUTOHSCROLL},
      {"no bars, wrapping", ssNone, true, true, ES_READONLY},
  };
  for (const Case& c : cases) {
    Fixture f;
    TMemo& memo = f.Add<TMemo>("Log", 0, 0, 100, 100);
    memo.SetScrollBars(c.bars);
    memo.SetWordWrap(c.word_wrap);
    memo.SetReadOnly(c.read_only);
    f.Create();
    const DWORD style = StyleOf(Fixture::Handle(memo));
    EXPECT_EQ(style & (kBars | ES_AUTOHSCROLL | ES_READONLY), c.expected) << c.name;
    // ES_MULTILINE, ES_AUTOVSCROLL and WS_TABSTOP must be present in every case. Comparing the
    // masked style with the full mask checks all three at once.
    EXPECT_EQ(style & (ES_MULTILINE | ES_AUTOVSCROLL | WS_TABSTOP),
              static_cast<DWORD>(ES_MULTILINE | ES_AUTOVSCROLL | WS_TABSTOP))
        << c.name;
  }
}

// Counts whole-text replacements sent to a control.
LRESULT CALLBACK CountSetText(HWND window, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR, DWORD_PTR count) {
  // The reference data is the address of the caller's int, which must outlive the subclass. Every
  // message goes on to DefSubclassProc, so the control keeps working while it is counted.
  if (message == WM_SETTEXT) ++*reinterpret_cast<int*>(count);
  return DefSubclassProc(window, message, wparam, lparam);
}

// A memo shows lines stored before its window exists. Lines added later are appended, not written
// by replacing the whole text.
TEST(Memo, ShowsItsLinesAndAppendsAtTheEnd) {
  Fixture f;
  TMemo& held = f.Add<TMemo>("Held", 0, 0, 100, 100);
  held.Lines().Add("one");
  // An empty line in the middle must still get its own CR LF pair, as "one\r\n\r\nthree" shows.
  held.Lines().Add("");
  held.Lines().Add("three");
  TMemo& log = f.Add<TMemo>("Log", 0, 100, 100, 100);
  f.Create();
  // Lines are joined by CR LF with no separator after the last one: three lines give two
  // separators.
  EXPECT_EQ(TextOf(Fixture::Handle(held)), std::wstring(L"one\r\n\r\nthree")) << "lines held before the window";
  EXPECT_EQ(TextOf(Fixture::Handle(log)), std::wstring(L"")) << "empty memo";

  // Counting WM_SETTEXT on the log shows whether any append rewrote the whole text instead of
  // adding at the end.
  int set_text = 0;
  // The subclass id 1 pairs with the RemoveWindowSubclass at the end, which runs before set_text
  // leaves scope.
  SetWindowSubclass(Fixture::Handle(log), CountSetText, 1, reinterpret_cast<DWORD_PTR>(&set_text));
  struct Step {
    const char* line;
    const wchar_t* text_after;
  };
  // The separator goes before each new line, never after the last one. Adding "" to
  // "first\r\nsecond" gives one trailing CR LF and nothing more.
  const Step steps[] = {{"first", L"first"},
                        {"second", L"first\r\nsecond"},
                        {"", L"first\r\nsecond\r\n"},
                        {"after an empty one", L"first\r\nsecond\r\n\r\nafter an empty one"}};
  for (const Step& step : steps) {
    log.Lines().Add(step.line);
    EXPECT_EQ(TextOf(Fixture::Handle(log)), std::wstring(step.text_after))
        << std::string("after adding \"") + step.line + "\"";
  }
  // The held memo got its first three lines before its window existed. Appending now must continue
  // after them.
  held.Lines().Add("four");
  EXPECT_EQ(TextOf(Fixture::Handle(held)), std::wstring(L"one\r\n\r\nthree\r\nfour")) << "appended after held lines";
  // Only the log was subclassed, so this count covers its four appends. None of them may have set
  // the whole text.
  EXPECT_EQ(set_text, 0) << "times the whole text was set while appending";
  RemoveWindowSubclass(Fixture::Handle(log), CountSetText, 1);
}

// Appends far past the edit control's default text limit and expects nothing to be dropped. The
// test passes only if that limit does not stop the appends.
TEST(Memo, KeepsEveryLinePastTheDefaultLimit) {
  Fixture f;
  TMemo& log = f.Add<TMemo>("Log", 0, 0, 100, 100);
  log.SetWordWrap(false);  // one line on the screen per line of the log
  f.Create();
  // 2,000 lines of 30 characters: twice the edit control's default 30,000.
  std::wstring expected;
  for (int i = 0; i < 2000; ++i) {
    char line[32];
    // %012d pads i to twelve digits, so every line is exactly 18 + 12 = 30 characters and fits the
    // 32-byte buffer with its terminator. For example, i = 7 gives "TEST completed at
    // 000000000007". In all, 2,000 lines × 30 characters plus 1,999 × 2 separators make 63,998
    // characters.
    std::snprintf(line, sizeof line, "TEST completed at %012d", i);
    log.Lines().Add(line);
    if (i > 0) expected += L"\r\n";
    // The line is ASCII, so widening it byte by byte gives the same UTF-16 that a UTF-8 conversion
    // would.
    for (const char* c = line; *c; ++c) expected += static_cast<wchar_t>(*c);
  }
  const std::wstring text = TextOf(Fixture::Handle(log));
  EXPECT_EQ(text.size(), expected.size()) << "length of 2,000 lines";
  // EXPECT_TRUE on the comparison keeps a failure from printing two strings of 63,998 characters.
  // The size check above gives the readable part of such a failure.
  EXPECT_TRUE(text == expected) << "2,000 lines arrive whole and in order";
  // With word wrap off, each log line is exactly one edit-control line. The count is therefore
  // 2,000, with no trailing empty line.
  EXPECT_EQ(SendMessageW(Fixture::Handle(log), EM_GETLINECOUNT, 0, 0), static_cast<LRESULT>(2000)) << "line count";
}

// A line that the control cannot take in full is refused. The memo throws, and the control and the
// stored lines stay as they were.
TEST(Memo, RefusesAPartLineAndKeepsItsText) {
  Fixture f;
  TMemo& log = f.Add<TMemo>("Log", 0, 0, 100, 100);
  f.Create();
  // This is added before the limit is lowered to 8. The four characters of "kept" stay, and only
  // four more fit.
  log.Lines().Add("kept");
  // A control that takes only a few more characters, as a full one would.
  SendMessageW(Fixture::Handle(log), EM_SETLIMITTEXT, 8, 0);
  bool threw = false;
  try {
    // The 20-character line, plus the CR LF that would go before it, is far past the four
    // characters left. The call must throw rather than leave a fragment.
    log.Lines().Add("much too long for it");
  } catch (const Error& e) {
    threw = true;
    EXPECT_TRUE(std::string(e.what()).find("did not take the whole line") != std::string::npos) << e.what();
  }
  EXPECT_TRUE(threw) << "appending past the control's limit throws";
  // Both the control's text and the stored Lines must still show only "kept". A refused line is
  // kept out of both.
  EXPECT_EQ(TextOf(Fixture::Handle(log)), std::wstring(L"kept")) << "text after the refused line";
  EXPECT_EQ(log.Lines().Count(), static_cast<std::size_t>(1)) << "lines after the refused line";
}

// Tab order comes from TabOrder, not from the order of creation. When first shown, the focus lands
// on the lowest tab stop, unless the form names an active control.
TEST(TabStops, FollowTabOrderAndTheFocusStartsOnTheFirst) {
  struct Case {
    const char* name;
    bool active_control;  // the form names the memo as its active control
  };
  // Each case builds a fresh fixture. The label sits between the buttons and the memo, yet the tab
  // cycle checked below must pass over it.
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
    // This is set before Create. The check below expects the focus to start on the memo instead of
    // on Early, the first tab stop.
    if (c.active_control) f.form->SetActiveControl(&memo);
    f.Create();
    f.Window().Show();

    const HWND main = f.Main();
    const HWND e = Fixture::Handle(early), l = Fixture::Handle(late), m = Fixture::Handle(memo);
    // GetNextDlgTabItem walks the WS_TABSTOP children in z-order. These three checks therefore
    // show the windows were placed in TabOrder order, Early, Late, Memo, with the cycle wrapping
    // from Memo back to Early.
    EXPECT_EQ(GetNextDlgTabItem(main, e, FALSE), l) << std::string(c.name) + ": after Early";
    EXPECT_EQ(GetNextDlgTabItem(main, l, FALSE), m) << std::string(c.name) + ": after Late";
    EXPECT_EQ(GetNextDlgTabItem(main, m, FALSE), e) << std::string(c.name) + ": after Memo";
    EXPECT_EQ(GetFocus(), c.active_control ? m : e) << std::string(c.name) + ": focus when first shown";
    // Showing the window for the first time must run the form's activation exactly once, in both
    // cases.
    EXPECT_EQ(f.activations, 1) << std::string(c.name) + ": activations when first shown";
  }
}

// A key press as the message loop gets it, handled as Run handles it.
void PressKey(HWND target, WPARAM key) {
  // Builds a WM_KEYDOWN as the message loop would get it; lParam 1 is a repeat count of one.
  // IsDialogMessageW on the top-level window gets the key first, which is where Tab and Enter
  // become focus moves and button presses. Only a key it declines is translated and dispatched to
  // the control.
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
  // The handler captures clicks and button by reference. Both live in this test's scope for as
  // long as the fixture that can call it.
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
  // The steps run in order, each starting from the focus the step before left. Enter presses the
  // button only while it has the focus. The read-only memo hands Tab back to the dialog manager.
  // Escape does nothing anywhere.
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
    // The key goes to whatever holds the focus now, as a real keystroke would.
    PressKey(GetFocus(), step.key);
    EXPECT_EQ(GetFocus(), step.focus_after) << step.name;
    EXPECT_EQ(clicks, step.clicks_after) << step.name;
    // Only the person closes the window: no key of theirs does it behind their back.
    EXPECT_TRUE(!f.Window().Closed() && IsWindowVisible(f.Main())) << step.name;
  }

  // The answers the dialog manager works from.
  SetFocus(b);
  // DM_GETDEFID answers with an id in the low word and DC_HASDEFID in the high word when there is
  // a default button. While the memo has the focus it must answer 0, so Enter in the memo presses
  // nothing.
  EXPECT_EQ(SendMessageW(f.Main(), DM_GETDEFID, 0, 0), static_cast<LRESULT>(MAKELRESULT(101, DC_HASDEFID)))
      << "default button while the button has the focus";
  SetFocus(m);
  EXPECT_EQ(SendMessageW(f.Main(), DM_GETDEFID, 0, 0), static_cast<LRESULT>(0))
      << "default button while the memo has the focus";
  MSG tab{m, WM_KEYDOWN, VK_TAB, 0, 0, {}};
  MSG enter{m, WM_KEYDOWN, VK_RETURN, 0, 0, {}};
  // WM_GETDLGCODE is how the edit control claims keys, and its MSG argument lets the answer depend
  // on the key. The memo must not claim Tab or Escape, so the dialog manager moves the focus or
  // ignores them. It must still claim other keys, which Enter stands for here.
  const auto tab_code = SendMessageW(m, WM_GETDLGCODE, VK_TAB, reinterpret_cast<LPARAM>(&tab));
  const auto enter_code = SendMessageW(m, WM_GETDLGCODE, VK_RETURN, reinterpret_cast<LPARAM>(&enter));
  EXPECT_EQ(tab_code & (DLGC_WANTTAB | DLGC_WANTALLKEYS), static_cast<LRESULT>(0)) << "memo's claim on Tab";
  MSG escape{m, WM_KEYDOWN, VK_ESCAPE, 0, 0, {}};
  const auto escape_code = SendMessageW(m, WM_GETDLGCODE, VK_ESCAPE, reinterpret_cast<LPARAM>(&escape));
  EXPECT_EQ(escape_code & DLGC_WANTALLKEYS, static_cast<LRESULT>(0)) << "memo's claim on Escape";
  EXPECT_TRUE(enter_code & DLGC_WANTALLKEYS) << "the memo still claims other keys";

  // A click, and commands that name no control of the form.
  SendMessageW(b, BM_CLICK, 0, 0);
  // BM_CLICK goes through the same notification as a mouse click, so it counts as a third press.
  EXPECT_EQ(clicks, 3) << "clicks after BM_CLICK";
  // Neither an IDOK command nor an EN_CHANGE notification from the memo may run the button's
  // OnClick.
  SendMessageW(f.Main(), WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  SendMessageW(f.Main(), WM_COMMAND, MAKEWPARAM(101, EN_CHANGE), reinterpret_cast<LPARAM>(m));
  EXPECT_EQ(clicks, 3) << "clicks after commands that press nothing";
}

// Keys as a person types them, through the system's input, so that the key
// state the back end reads (Shift held) is theirs: pressed in order, released
// in the order given, else in reverse.
void Type(std::initializer_list<WORD> keys, std::initializer_list<WORD> release_order = {}) {
  // All events go into one SendInput call, so no other input can fall between the press and the
  // release.
  std::vector<INPUT> inputs;
  auto add = [&](WORD key, DWORD flags) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = key;
    // Each event gets the scan code that matches its virtual key, so the resulting messages carry
    // one as real keystrokes do.
    input.ki.wScan = static_cast<WORD>(MapVirtualKeyW(key, MAPVK_VK_TO_VSC));
    input.ki.dwFlags = flags;
    inputs.push_back(input);
  };
  for (const WORD key : keys) add(key, 0);
  // An explicit release order lets a case let go of Shift before F10, which releasing in reverse
  // never does.
  if (release_order.size() != 0) {
    for (const WORD key : release_order) add(key, KEYEVENTF_KEYUP);
  } else {
    for (auto key = std::rbegin(keys); key != std::rend(keys); ++key) add(*key, KEYEVENTF_KEYUP);
  }
  // SendInput returns how many events it inserted. Fewer than asked would mean the later checks
  // test keys that never arrived.
  EXPECT_EQ(SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT)), inputs.size())
      << "key events the system took";
}

// True while this thread's GUI is in menu mode. False also when GetGUIThreadInfo fails.
bool InMenuMode() {
  GUITHREADINFO info{};
  // cbSize must be set before the call, or GetGUIThreadInfo refuses the structure.
  info.cbSize = sizeof info;
  return GetGUIThreadInfo(GetCurrentThreadId(), &info) && (info.flags & GUI_INMENUMODE) != 0;
}

// Counts context-menu requests a control gets.
LRESULT CALLBACK CountContextMenus(HWND window, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR, DWORD_PTR count) {
  // count is the address of the test's counter, passed as the subclass reference data. The message
  // still goes on to DefSubclassProc.
  if (message == WM_CONTEXTMENU) ++*reinterpret_cast<int*>(count);
  return DefSubclassProc(window, message, wparam, lparam);
}

// Only Shift+F10 asks for the focused control's context menu. Plain F10 and
// Alt alone enter the system menu's keyboard mode, as anywhere in Windows;
// Escape leaves it, and the window goes on working: no key of these closed it
// or lost the person's focus.
TEST(Keys, F10AndAltEnterTheSystemMenuOnlyShiftF10AsksForTheContextMenu) {
  // One key combination per case, with the menu mode and the number of context-menu requests it
  // must lead to.
  struct Case {
    const char* name;
    std::initializer_list<WORD> keys;
    std::initializer_list<WORD> release_order;  // else in reverse
    bool menu_mode;                             // after the keys, before Escape
    int context_menus;                          // requests the focused button got
  };
  // F10 and Alt alone must enter menu mode and ask for no context menu. Shift+F10 must ask exactly
  // once, whichever key is released first.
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
    // The button starts with the focus, so its window is the one whose context-menu requests are
    // counted.
    f.form->SetActiveControl(&button);
    f.Create();
    const HWND main = f.Main();
    const HWND b = Fixture::Handle(button);
    int context_menus = 0;
    // The id 0xF10 only pairs this subclass with its removal at the end of the loop body.
    SetWindowSubclass(b, CountContextMenus, 0xF10, reinterpret_cast<DWORD_PTR>(&context_menus));
    auto still_working = [&](const std::string& when) {
      EXPECT_TRUE(!f.Window().Closed() && IsWindowVisible(main)) << name + "window shown " + when;
      EXPECT_EQ(GetActiveWindow(), main) << name + "active window " + when;
      EXPECT_EQ(GetFocus(), b) << name + "focus " + when;
    };
    // Each step checks the effect of the keys the step before typed. The steps therefore depend on
    // the loop handling that input between them.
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
                        // Space presses the focused push button, and Enter presses it again. This
                        // shows the window still takes keys after leaving menu mode.
                        Type({VK_SPACE});
                      },
                      [&] {
                        EXPECT_EQ(clicks, 1) << name + "presses after Space";
                        Type({VK_RETURN});
                      },
                      [&] {
                        EXPECT_EQ(clicks, 2) << name + "presses after Enter";
                        still_working("after Space and Enter");
                        // Posting, rather than sending, lets this step return before the close
                        // ends the loop.
                        PostMessageW(main, WM_CLOSE, 0, 0);
                      },
                  },
                  Script::Pace::kBehindInput);
    script.Start(main);
    f.Run();
    // Five steps mean every step ran before the close. Fewer would mean the loop ended early, for
    // example because a key closed the window.
    EXPECT_EQ(script.StepsRun(), static_cast<std::size_t>(5)) << name + "steps run before the window closed";
    RemoveWindowSubclass(b, CountContextMenus, 0xF10);
  }
}

// Switching to another window and back must bring the focus back to the control that last had it.
// The form's activation must run again only on the way back.
TEST(Activation, RestoresTheFocusAndRunsOnActivate) {
  Fixture f;
  f.Add<TButton>("Button", 8, 8, 100, 20);
  TMemo& memo = f.Add<TMemo>("Memo", 8, 40, 100, 60);
  memo.SetTabOrder(1);
  f.Create();
  f.Window().Show();
  EXPECT_EQ(f.activations, 1) << "activations when shown";

  // The focus is moved off the first control, so that restoring it can be told apart from a reset
  // to the first tab stop.
  SetFocus(Fixture::Handle(memo));
  // A plain top-level STATIC window takes the activation away. It is destroyed at the end of the
  // test.
  const HWND other = CreateWindowExW(0, L"STATIC", L"Other", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 100, 100, nullptr,
                                     nullptr, nullptr, nullptr);
  SetActiveWindow(other);
  Pump();
  EXPECT_TRUE(GetActiveWindow() != f.Main()) << "the other window took the activation";
  // Losing the activation must not run the form's activation. Only regaining it does, which brings
  // the count to 2.
  EXPECT_EQ(f.activations, 1) << "activations after switching away";
  SetActiveWindow(f.Main());
  Pump();
  EXPECT_EQ(GetFocus(), Fixture::Handle(memo)) << "focus after switching back";
  EXPECT_EQ(f.activations, 2) << "activations after switching back";
  DestroyWindow(other);
  Pump();
}

// Reads the icon's colour bitmap as top-down 32-bit pixels and sets width and height. It returns
// empty, leaving width and height untouched, when GetIconInfo fails.
std::vector<std::uint8_t> IconPixels(HICON icon, int& width, int& height) {
  ICONINFO info{};
  if (!GetIconInfo(icon, &info)) return {};
  BITMAP bitmap{};
  // GetObjectW gives the colour bitmap's size, which sets the buffer size and the header below.
  GetObjectW(info.hbmColor, sizeof bitmap, &bitmap);
  width = bitmap.bmWidth;
  height = bitmap.bmHeight;
  BITMAPINFO format{};
  format.bmiHeader.biSize = sizeof format.bmiHeader;
  format.bmiHeader.biWidth = width;
  // A negative height asks GetDIBits for top-down rows, so the first row in pixels is the top of
  // the icon.
  format.bmiHeader.biHeight = -height;
  format.bmiHeader.biPlanes = 1;
  format.bmiHeader.biBitCount = 32;
  format.bmiHeader.biCompression = BI_RGB;
  // Four bytes per pixel, in the order blue, green, red, then one unused byte.
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
  const HDC screen = GetDC(nullptr);
  GetDIBits(screen, info.hbmColor, 0, static_cast<UINT>(height), pixels.data(), &format, DIB_RGB_COLORS);
  ReleaseDC(nullptr, screen);
  // GetIconInfo hands the caller its own copies of both bitmaps, which must be deleted here.
  DeleteObject(info.hbmColor);
  DeleteObject(info.hbmMask);
  return pixels;
}

// A square BMP file image (side a multiple of 4: rows need no padding), red
// on top, blue below: a picture drawn bottom row first would be upside down.
// The file holds it bottom row first.
std::vector<std::uint8_t> RedOverBlueBmp(int side) {
  // Each row is side × 3 bytes. With side a multiple of 4 that is already a multiple of 4, as BMP
  // rows need; for example, side 16 gives 48 bytes.
  const std::size_t row = static_cast<std::size_t>(side) * 3;
  // 54 bytes of headers (a 14-byte file header and a 40-byte info header), followed by the pixels.
  std::vector<std::uint8_t> file(54 + row * static_cast<std::size_t>(side));
  auto put32 = [&](std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) file[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
  };
  // The fields are little-endian, written by put32: file size at 2, pixel offset at 10, info
  // header size at 14, width at 18 and height at 22. A positive height means rows are stored
  // bottom first. Planes are at 26 and bits per pixel at 28; the compression at 30 stays 0,
  // uncompressed.
  file[0] = 'B', file[1] = 'M';
  put32(2, static_cast<std::uint32_t>(file.size()));
  put32(10, 54);
  put32(14, 40);
  put32(18, static_cast<std::uint32_t>(side));
  put32(22, static_cast<std::uint32_t>(side));
  file[26] = 1;
  file[28] = 24;
  for (int y = 0; y < side; ++y) {  // y counts from the bottom row
    // y counts from the bottom, so the rows with y >= side/2 form the top half, which is red. With
    // side 64, rows 32 to 63 are red.
    const bool red = y >= side / 2;
    for (int x = 0; x < side; ++x) {
      std::uint8_t* pixel = &file[54 + static_cast<std::size_t>(y) * row + static_cast<std::size_t>(x) * 3];
      // Stored pixels run blue, green, red; green stays 0.
      pixel[0] = red ? 0 : 255;
      pixel[2] = red ? 255 : 0;
    }
  }
  return file;
}

// `icon` shows RedOverBlueBmp at `side` x `side`.
void CheckRedOverBlue(HICON icon, int side, const std::string& name) {
  EXPECT_TRUE(icon != nullptr) << name;
  if (icon == nullptr) return;
  int width = 0, height = 0;
  const std::vector<std::uint8_t> pixels = IconPixels(icon, width, height);
  EXPECT_EQ(width, side) << name;
  EXPECT_EQ(height, side) << name;
  if (pixels.empty()) return;
  // Pixels are blue, green, red, unused, so byte 0 is blue and byte 2 is red. Opposite corners
  // each sample one half of the picture.
  auto at = [&](int x, int y) { return &pixels[static_cast<std::size_t>((y * width + x) * 4)]; };
  EXPECT_EQ(static_cast<int>(at(0, 0)[2]), 255) << name + ": red in the top left corner";
  EXPECT_EQ(static_cast<int>(at(0, 0)[0]), 0) << name + ": no blue in the top left corner";
  EXPECT_EQ(static_cast<int>(at(width - 1, height - 1)[0]), 255) << name + ": blue in the bottom right corner";
  EXPECT_EQ(static_cast<int>(at(width - 1, height - 1)[2]), 0) << name + ": no red in the bottom right corner";
}

// WM_GETICON returns the icon handle as its result; the handle is null when none is set for that
// size.
HICON IconOf(HWND window, WPARAM which) { return reinterpret_cast<HICON>(SendMessageW(window, WM_GETICON, which, 0)); }

TEST(TitleBarIcons, ShowTheFormsPicture) {
  Fixture f;
  // The picture is four times the small-icon side. A flipped or unscaled picture therefore shows
  // up in both the big and the small icon.
  const int side = 4 * GetSystemMetrics(SM_CXSMICON);
  // The form takes its icon as stored: a byte count, then a BMP file.
  const std::vector<std::uint8_t> file = RedOverBlueBmp(side);
  std::vector<std::uint8_t> data(4);
  // The length prefix is the file's size in four bytes, low byte first.
  for (int i = 0; i < 4; ++i) data[i] = static_cast<std::uint8_t>(file.size() >> (8 * i));
  data.insert(data.end(), file.begin(), file.end());
  f.form->SetIconData(data);
  f.Create();
  CheckRedOverBlue(IconOf(f.Main(), ICON_BIG), side, "big icon");
  // The small icon must be scaled to the system's small-icon size and still show red on top.
  CheckRedOverBlue(IconOf(f.Main(), ICON_SMALL), GetSystemMetrics(SM_CXSMICON), "small icon");
}

// The taskbar entry's icon is the application's, set by Initialize: the
// "MAINICON" resource when there is one, else the system's default icon,
// never the main window's.
TEST(ApplicationIcon, IsMainIconOrTheSystemDefault) {
  const int side = 2 * GetSystemMetrics(SM_CXSMICON);
  // Static, so the bytes stay alive for the rest of the program once they are added to the
  // resource list.
  static const std::vector<std::uint8_t> main_icon = RedOverBlueBmp(side);
  // In this order: the resource list only grows.
  for (const bool registered : {false, true}) {
    const std::string name = registered ? "MAINICON registered" : "no MAINICON";
    // Added only in the second pass, because the loop's order relies on the resource list never
    // shrinking.
    if (registered) LazarusResources().Add("MAINICON", "BMP", main_icon);
    std::vector<std::string> errors;
    Win32Backend* backend = nullptr;
    // The factory keeps a raw pointer to the back end it makes, so the test can reach the
    // application window while the application owns it. errors collects every message the back end
    // passes to its handler, and each one becomes a failure below.
    TApplication application([&]() -> std::unique_ptr<Backend> {
      auto made = std::make_unique<Win32Backend>([&](const std::string& message) { errors.push_back(message); });
      backend = made.get();
      return made;
    });
    application.SetTitle("Icon test");
    application.Initialize();
    // Initialize must already have created the application window and set both of its icons.
    const HWND window = backend->ApplicationHandle();
    if (registered) {
      CheckRedOverBlue(IconOf(window, ICON_BIG), side, name + ": big icon");
      CheckRedOverBlue(IconOf(window, ICON_SMALL), GetSystemMetrics(SM_CXSMICON), name + ": small icon");
    } else {
      // Without MAINICON, both icons must be the system's shared IDI_APPLICATION images. LR_SHARED
      // makes LoadImageW return the same shared handle each time, so the handles can be compared
      // directly.
      const auto id = reinterpret_cast<LPCWSTR>(IDI_APPLICATION);
      EXPECT_TRUE(IconOf(window, ICON_BIG) != nullptr) << name + ": big icon";
      EXPECT_EQ(IconOf(window, ICON_BIG), LoadIconW(nullptr, id)) << name + ": big icon";
      EXPECT_EQ(IconOf(window, ICON_SMALL),
                static_cast<HICON>(LoadImageW(nullptr, id, IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                              GetSystemMetrics(SM_CYSMICON), LR_SHARED)))
          << name + ": small icon";
    }

    // Showing a main window with an icon of its own leaves the application's.
    const HICON big_before = IconOf(window, ICON_BIG);
    // A second form with a larger picture of its own. Showing it must not replace the application
    // window's icon.
    TForm form;
    form.SetCaption("Icon form");
    form.SetClientWidth(100);
    form.SetClientHeight(100);
    std::vector<std::uint8_t> data(4);
    const std::vector<std::uint8_t> other = RedOverBlueBmp(2 * side);
    for (int i = 0; i < 4; ++i) data[i] = static_cast<std::uint8_t>(other.size() >> (8 * i));
    data.insert(data.end(), other.begin(), other.end());
    form.SetIconData(data);
    form.CreateWindowAndControls(*backend);
    const HWND main = dynamic_cast<FormWindow&>(*form.Window()).Handle();
    Script script({[&] {
      EXPECT_EQ(IconOf(window, ICON_BIG), big_before) << name + ": application icon while the main window shows";
      PostMessageW(main, WM_CLOSE, 0, 0);
    }});
    script.Start(main);
    RunForm(*backend, form);
    EXPECT_EQ(script.StepsRun(), static_cast<std::size_t>(1)) << name + ": steps run";
    // Any message the back end reported during the pass fails the test, even if every icon check
    // passed.
    for (const std::string& error : errors) ADD_FAILURE() << name + ": the back end showed a failure: " + error;
  }
}

// Run shows both the main and the application window, activates the form once and focuses its
// active control. It returns once the main window is closed.
TEST(Run, ShowsTheWindowsAndEndsWhenTheMainWindowCloses) {
  Fixture f;
  TButton& button = f.Add<TButton>("Button", 8, 8, 100, 20);
  f.form->SetActiveControl(&button);
  f.Create();
  const HWND main = f.Main();
  const HWND application = f.backend->ApplicationHandle();
  Script script({[&] {
    EXPECT_TRUE(IsWindowVisible(main)) << "main window shown";
    EXPECT_TRUE(IsWindowVisible(application)) << "application window shown: it carries the taskbar entry";
    EXPECT_EQ(GetActiveWindow(), main) << "active window";
    EXPECT_EQ(GetFocus(), Fixture::Handle(button)) << "focus";
    EXPECT_EQ(f.activations, 1) << "activations";
    PostMessageW(main, WM_CLOSE, 0, 0);
  }});
  script.Start(main);
  f.Run();
  EXPECT_EQ(script.StepsRun(), static_cast<std::size_t>(1)) << "steps run before the window closed";
  // After the loop, the main window must still exist but be hidden. Closing only hides it;
  // destroying it is left to its owner.
  EXPECT_TRUE(IsWindow(main)) << "closing keeps the window for its owner to free";
  EXPECT_FALSE(IsWindowVisible(main)) << "closing hides the window";
}

// However the main window gets minimised, the application window is minimised instead. Restoring
// it brings back the main window, the activation and the memo's focus.
TEST(Minimising, TheMainWindowMinimisesTheApplication) {
  struct Case {
    const char* name;
    void (*minimise)(HWND main);
  };
  const Case cases[] = {
      {"its minimise command", [](HWND main) { SendMessageW(main, WM_SYSCOMMAND, SC_MINIMIZE, 0); }},
      // As another program or Show Desktop may do it.
      {"ShowWindow on the main window itself", [](HWND main) { ShowWindow(main, SW_MINIMIZE); }},
  };
  for (const Case& c : cases) {
    Fixture f;
    f.Add<TButton>("Button", 8, 8, 100, 20);
    TMemo& memo = f.Add<TMemo>("Memo", 8, 40, 100, 60);
    memo.SetTabOrder(1);
    f.Create();
    const HWND main = f.Main();
    const HWND application = f.backend->ApplicationHandle();
    const std::string name = std::string(c.name) + ": ";
    Script script({
        [&] {
          SetFocus(Fixture::Handle(memo));
          c.minimise(main);
        },
        [&] {
          // The application window must be iconic and the main window, which it owns, hidden.
          EXPECT_TRUE(IsIconic(application)) << name + "application window minimised: its taskbar entry restores it";
          EXPECT_FALSE(IsWindowVisible(main)) << name + "main window hidden with its owner";
          // What the taskbar entry sends.
          SendMessageW(application, WM_SYSCOMMAND, SC_RESTORE, 0);
        },
        [&] {
          EXPECT_FALSE(IsIconic(application)) << name + "application window restored";
          EXPECT_TRUE(IsWindowVisible(main)) << name + "main window back";
          EXPECT_FALSE(IsIconic(main)) << name + "main window back at its normal size";
          EXPECT_EQ(GetActiveWindow(), main) << name + "active window after restoring";
          EXPECT_EQ(GetFocus(), Fixture::Handle(memo)) << name + "focus after restoring";
          // Exactly two activations: the first show and the restore. Minimising adds none.
          EXPECT_EQ(f.activations, 2) << name + "activations: the first show and the restore";
          PostMessageW(main, WM_CLOSE, 0, 0);
        },
    });
    script.Start(main);
    f.Run();
    EXPECT_EQ(script.StepsRun(), static_cast<std::size_t>(3)) << name + "steps run before the window closed";
  }
}

// Closing the application window must close the main window and end the run. The application
// window itself stays.
TEST(Closing, TheApplicationWindowClosesTheMainWindow) {
  Fixture f;
  f.Create();
  const HWND main = f.Main();
  const HWND application = f.backend->ApplicationHandle();
  Script script({[&] { PostMessageW(application, WM_CLOSE, 0, 0); }});
  script.Start(main);
  f.Run();
  EXPECT_TRUE(IsWindow(application)) << "the application window outlives the forms it owns";
  EXPECT_FALSE(IsWindowVisible(main)) << "main window closed";
}

// Freeing the form must destroy its control window and its own window. The application window goes
// only when the back end is freed.
TEST(Owners, FreeTheirWindows) {
  Fixture f;
  TButton& button = f.Add<TButton>("Button", 8, 8, 100, 20);
  f.Create();
  const HWND main = f.Main();
  const HWND control = Fixture::Handle(button);
  const HWND application = f.backend->ApplicationHandle();
  f.form.reset();
  EXPECT_FALSE(IsWindow(control)) << "control window after its form is freed";
  EXPECT_FALSE(IsWindow(main)) << "form window after the form is freed";
  EXPECT_TRUE(IsWindow(application)) << "application window while the back end lives";
  f.backend.reset();
  EXPECT_FALSE(IsWindow(application)) << "application window after the back end is freed";
}

TEST(CreationFailures, NameTheWindowAndTheSystemError) {
  Fixture f;
  f.form->SetClientWidth(100);
  f.Create();
  // A child of a window that is gone cannot be created.
  TButton orphan;  // where its clicks would go
  ControlDescription button;
  button.kind = kButtonKind;
  button.name = "Orphan";
  const HWND main = f.Main();
  // Once the parent is destroyed, CreateWindowEx for the child fails with the
  // invalid-window-handle error. The message must carry that error.
  SetWindowLongPtrW(main, GWLP_USERDATA, 0);
  DestroyWindow(main);
  std::string message;
  try {
    f.form->Window()->CreateControl(button, orphan);
  } catch (const Error& e) {
    message = e.what();
  }
  // The message must name the control's kind and name, the call that failed and the system's error
  // number.
  EXPECT_TRUE(message.find("button \"Orphan\"") != std::string::npos) << "message: " + message;
  EXPECT_TRUE(message.find("CreateWindowEx") != std::string::npos) << "message: " + message;
  EXPECT_TRUE(message.find("(error 1400") != std::string::npos)
      << "message names the invalid window handle: " + message;
}

// A kind with no native control behind it must be refused by name. The comparison is exact, so the
// message may hold nothing else.
TEST(CreationFailures, AKindWithNoNativeControlIsRefusedByName) {
  Fixture f;
  f.Create();
  TButton events;
  ControlDescription dial;
  dial.kind = ControlKind{"dial"};
  dial.name = "Volume";
  std::string message;
  try {
    f.form->Window()->CreateControl(dial, events);
  } catch (const Error& e) {
    message = e.what();
  }
  EXPECT_EQ(message, "This window system has no native control for a dial (\"Volume\")");
}

}  // namespace
