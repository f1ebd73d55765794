// Tests of the Win32 back end, on real windows: text as UTF-8, and the memo
// (its style, its lines, appending past the default limit, a part line refused).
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

TEST(Text, IsReadAsUtf8) {
  struct Case {
    const char* name;
    std::string text;
    std::wstring expected;
  };
  // The cases run from one to four bytes per character; the four-byte one becomes two UTF-16
  // units, so its expected wide string is a surrogate pair rather than one wchar_t.
  const Case cases[] = {
      {"empty", "", L""},
      {"ASCII", "TEST THIS", L"TEST THIS"},
      {"two-byte characters", "gr\xC3\xBC\xC3\x9F", L"gr\u00FC\u00DF"},
      {"three-byte character", "\xE2\x82\xAC 5", L"\u20AC 5"},
      {"four-byte character: a surrogate pair", "\xF0\x9F\x98\x80", L"\xD83D\xDE00"},
  };
  for (const Case& c : cases) EXPECT_EQ(win32::Widen(c.text), c.expected) << c.name;

  // Each string breaks UTF-8 in a different way; the test needs only that Widen throws an Error
  // whose text names invalid UTF-8.
  const char* invalid[] = {"\xFF", "gr\xC3", "\xC0\xAF", "\xED\xA0\x80", "caf\xE9"};
  for (const char* text : invalid) {
    // Left empty when Widen does not throw, so the check below then fails: a missing exception is
    // caught as well as a wrong message.
    std::string message;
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
  // These are UTF-8 bytes, as the stored form holds them; TextOf reads the real window's wide text
  // back, so the conversion is checked all the way to the control.
  f.form->SetCaption("Gr\xC3\xBC\xC3\x9F Gott");
  TButton& button = f.Add<TButton>("Button", 8, 8, 100, 20);
  button.SetCaption("\xE2\x82\xAC");
  f.Create();
  EXPECT_EQ(TextOf(f.Main()), std::wstring(L"Gr\u00FC\u00DF Gott")) << "form caption";
  EXPECT_EQ(TextOf(Fixture::Handle(button)), std::wstring(L"\u20AC")) << "button caption";
}

TEST(Memo, StyleFollowsScrollBarsWrapAndReadOnly) {
  using enum TScrollStyle;
  constexpr DWORD kBars = WS_HSCROLL | WS_VSCROLL;
  struct Case {
    const char* name;
    TScrollStyle bars;
    bool word_wrap, read_only;
    DWORD expected;  // of WS_HSCROLL, WS_VSCROLL, ES_AUTOHSCROLL, ES_READONLY
  };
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
    // In every case the memo is multiline, scrolls vertically as text grows and is a tab stop.
    EXPECT_EQ(style & (ES_MULTILINE | ES_AUTOVSCROLL | WS_TABSTOP),
              static_cast<DWORD>(ES_MULTILINE | ES_AUTOVSCROLL | WS_TABSTOP))
        << c.name;
  }
}

// Counts whole-text replacements sent to a control.
LRESULT CALLBACK CountSetText(HWND window, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR, DWORD_PTR count) {
  if (message == WM_SETTEXT) ++*reinterpret_cast<int*>(count);
  return DefSubclassProc(window, message, wparam, lparam);
}

TEST(Memo, ShowsItsLinesAndAppendsAtTheEnd) {
  Fixture f;
  TMemo& held = f.Add<TMemo>("Held", 0, 0, 100, 100);
  held.Lines().Add("one");
  held.Lines().Add("");
  held.Lines().Add("three");
  TMemo& log = f.Add<TMemo>("Log", 0, 100, 100, 100);
  f.Create();
  // Lines held before the window exists arrive joined by CRLF; the empty middle line shows as two
  // CRLFs in a row.
  EXPECT_EQ(TextOf(Fixture::Handle(held)), std::wstring(L"one\r\n\r\nthree")) << "lines held before the window";
  EXPECT_EQ(TextOf(Fixture::Handle(log)), std::wstring(L"")) << "empty memo";

  int set_text = 0;
  // The subclass is on the log only, so set_text counts WM_SETTEXT sent to the log; appends must
  // add at the end without replacing the whole text, which leaves the count at 0.
  SetWindowSubclass(Fixture::Handle(log), CountSetText, 1, reinterpret_cast<DWORD_PTR>(&set_text));
  struct Step {
    const char* line;
    const wchar_t* text_after;
  };
  const Step steps[] = {{"first", L"first"},
                        {"second", L"first\r\nsecond"},
                        {"", L"first\r\nsecond\r\n"},
                        {"after an empty one", L"first\r\nsecond\r\n\r\nafter an empty one"}};
  for (const Step& step : steps) {
    log.Lines().Add(step.line);
    EXPECT_EQ(TextOf(Fixture::Handle(log)), std::wstring(step.text_after))
        << std::string("after adding \"") + step.line + "\"";
  }
  held.Lines().Add("four");
  EXPECT_EQ(TextOf(Fixture::Handle(held)), std::wstring(L"one\r\n\r\nthree\r\nfour")) << "appended after held lines";
  EXPECT_EQ(set_text, 0) << "times the whole text was set while appending";
  // Removed while set_text, whose address the subclass holds, is still alive.
  RemoveWindowSubclass(Fixture::Handle(log), CountSetText, 1);
}

TEST(Memo, KeepsEveryLinePastTheDefaultLimit) {
  Fixture f;
  TMemo& log = f.Add<TMemo>("Log", 0, 0, 100, 100);
  log.SetWordWrap(false);  // one line on the screen per line of the log
  f.Create();
  // 2,000 lines of 30 characters: twice the edit control's default 30,000.
  std::wstring expected;
  for (int i = 0; i < 2000; ++i) {
    char line[32];
    // 18 characters of text plus 12 digits make 30, and the terminator still fits in 32. Over
    // 2,000 lines that is 60,000 characters plus 1,999 CRLFs: 63,998 wide characters in all.
    std::snprintf(line, sizeof line, "TEST completed at %012d", i);
    log.Lines().Add(line);
    if (i > 0) expected += L"\r\n";
    // The line is plain ASCII, so widening it byte by byte gives the same text as converting it
    // from UTF-8.
    for (const char* c = line; *c; ++c) expected += static_cast<wchar_t>(*c);
  }
  const std::wstring text = TextOf(Fixture::Handle(log));
  EXPECT_EQ(text.size(), expected.size()) << "length of 2,000 lines";
  EXPECT_TRUE(text == expected) << "2,000 lines arrive whole and in order";
  EXPECT_EQ(SendMessageW(Fixture::Handle(log), EM_GETLINECOUNT, 0, 0), static_cast<LRESULT>(2000)) << "line count";
}

TEST(Memo, RefusesAPartLineAndKeepsItsText) {
  Fixture f;
  TMemo& log = f.Add<TMemo>("Log", 0, 0, 100, 100);
  f.Create();
  log.Lines().Add("kept");
  // A control that takes only a few more characters, as a full one would.
  SendMessageW(Fixture::Handle(log), EM_SETLIMITTEXT, 8, 0);
  bool threw = false;
  try {
    log.Lines().Add("much too long for it");
  } catch (const Error& e) {
    threw = true;
    EXPECT_TRUE(std::string(e.what()).find("did not take the whole line") != std::string::npos) << e.what();
  }
  EXPECT_TRUE(threw) << "appending past the control's limit throws";
  // Neither the control nor the Lines list keeps any part of the refused line.
  EXPECT_EQ(TextOf(Fixture::Handle(log)), std::wstring(L"kept")) << "text after the refused line";
  EXPECT_EQ(log.Lines().Count(), static_cast<std::size_t>(1)) << "lines after the refused line";
}

}  // namespace
