// Tests of the Win32 back end: real windows (run under Wine on the project's
// Wine desktop): the form's window, the application window, the controls.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "gui/backends/win32/form_style.h"
#include "gui/core/controls.h"
#include "gui/core/form.h"
#include "tests/win32_backend/backend_fixture.h"

namespace {

using namespace gui;
using namespace gui::backend_test;

// For each border style and each placement, a form asked for a 450 x 300 client area must get
// exactly that client area, however thick its frame; the frame then grows around it, so only the
// client size is fixed across the cases.
TEST(FormWindow, HasTheFormsClientSizeFrameAndPlace) {
  using enum TFormBorderStyle;
  struct Case {
    const char* name;
    TFormBorderStyle border;
    TPosition position;
  };
  // Three cases are centred and two keep the designed place; the borderless one shows that
  // centring works from the whole frame even when frame and client are the same size.
  const Case cases[] = {
      {"fixed, centred", bsSingle, TPosition::poScreenCenter},
      {"sizeable, centred", bsSizeable, TPosition::poScreenCenter},
      {"dialog, designed place", bsDialog, TPosition::poDesigned},
      {"tool window, designed place", bsToolWindow, TPosition::poDesigned},
      {"no border, centred", bsNone, TPosition::poScreenCenter},
  };
  for (const Case& c : cases) {
    Fixture f;
    f.form->SetClientWidth(450);
    f.form->SetClientHeight(300);
    f.form->SetLeft(37);
    f.form->SetTop(53);
    f.form->SetBorderStyle(c.border);
    f.form->SetPosition(c.position);
    f.Create();
    const HWND main = f.Main();
    RECT client{}, frame{};
    GetClientRect(main, &client);
    GetWindowRect(main, &frame);
    EXPECT_EQ(client.right, 450L) << c.name;
    EXPECT_EQ(client.bottom, 300L) << c.name;
    if (c.position == TPosition::poScreenCenter) {
      // Centring uses the whole screen's size, not its work area, with integer division: on a
      // 1024-wide screen a 466-wide frame starts at (1024 - 466) / 2 = 279.
      EXPECT_EQ(frame.left, static_cast<LONG>((GetSystemMetrics(SM_CXSCREEN) - (frame.right - frame.left)) / 2))
          << c.name;
      EXPECT_EQ(frame.top, static_cast<LONG>((GetSystemMetrics(SM_CYSCREEN) - (frame.bottom - frame.top)) / 2))
          << c.name;
    } else {
      // The designed 37, 53 is where the frame's top left corner goes, not the client area's.
      EXPECT_EQ(frame.left, 37L) << c.name;
      EXPECT_EQ(frame.top, 53L) << c.name;
    }
    const win32::WindowStyles styles = win32::FormWindowStyles(f.form->Frame());
    // Only the bits FormWindowStyles asks for are checked, so bits the system or back end adds on
    // top do not fail the test.
    EXPECT_EQ(StyleOf(main) & styles.style, static_cast<DWORD>(styles.style)) << c.name;
    EXPECT_EQ(TextOf(main), std::wstring(L"Fixture form")) << c.name;
    // Each form window is owned by the application window.
    EXPECT_EQ(GetWindow(main, GW_OWNER), f.backend->ApplicationHandle()) << c.name;
    // Create alone leaves the form hidden; it is shown only by Run.
    EXPECT_FALSE(IsWindowVisible(main)) << std::string(c.name) + ": shown before Run";
  }
}

// The application window is made with the back end, keeps its handle when retitled, and has no
// size.
TEST(ApplicationWindow, CarriesTheTitle) {
  Fixture f;
  const HWND application = f.backend->ApplicationHandle();
  EXPECT_EQ(TextOf(application), std::wstring(L"Fixture title")) << "first title";
  f.backend->SetApplicationTitle("Second title");
  EXPECT_EQ(f.backend->ApplicationHandle(), application) << "retitling keeps the window";
  EXPECT_EQ(TextOf(application), std::wstring(L"Second title")) << "second title";
  RECT frame{};
  GetWindowRect(application, &frame);
  // Zero width and height, so this window draws nothing of its own.
  EXPECT_EQ(frame.right - frame.left, 0L) << "application window width";
  EXPECT_EQ(frame.bottom - frame.top, 0L) << "application window height";
  // Exact equality, so WS_VISIBLE must be absent until Run.
  EXPECT_EQ(StyleOf(application),
            static_cast<DWORD>(WS_POPUP | WS_CLIPSIBLINGS | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX))
      << "application window style before Run";
}

// Each control becomes a native child of the form window, with its class, styles, id, font, text
// and place checked against what the core describes.
TEST(Controls, GetTheirClassStyleIdFontAndText) {
  Fixture f;
  TLabel& label = f.Add<TLabel>("Note", 8, 284, 436, 16);
  label.SetCaption("Copyright & more");
  TButton& button = f.Add<TButton>("Press", 8, 8, 432, 20);
  button.SetCaption("TEST THIS");
  TMemo& memo = f.Add<TMemo>("Log", 8, 32, 432, 247);
  memo.SetReadOnly(true);
  memo.SetScrollBars(TScrollStyle::ssAutoBoth);
  memo.SetWordWrap(false);
  f.Create();

  struct Case {
    const char* name;
    const TControl& control;
    const wchar_t* window_class;
    DWORD style;
    DWORD ex_style;
    int id;
    const wchar_t* text;
  };
  // The label gets id -1, while the button and memo are numbered 101 and 102 in the order they
  // were added; only the button, as the first tab stop, carries WS_GROUP.
  const Case cases[] = {
      {"label", label, L"Static", WS_CHILD | WS_VISIBLE | SS_LEFTNOWORDWRAP | SS_NOPREFIX, 0, -1, L"Copyright & more"},
      {"button (the first tab stop starts the group)", button, L"Button",
       WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_PUSHBUTTON, 0, 101, L"TEST THIS"},
      {"memo", memo, L"Edit",
       WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_HSCROLL | WS_VSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOHSCROLL |
           ES_AUTOVSCROLL,
       WS_EX_CLIENTEDGE, 102, L""},
  };
  for (const Case& c : cases) {
    const HWND window = Fixture::Handle(c.control);
    wchar_t class_name[64] = {};
    GetClassNameW(window, class_name, 64);
    // The class name is compared without case, since the system may report it in a case other than
    // the one asked for.
    EXPECT_TRUE(lstrcmpiW(class_name, c.window_class) == 0) << c.name;
    EXPECT_EQ(GetParent(window), f.Main()) << c.name;
    // Exact equality: any extra style bit fails the case.
    EXPECT_EQ(StyleOf(window), c.style) << c.name;
    // Of the extended styles only WS_EX_CLIENTEDGE is compared.
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongPtrW(window, GWL_EXSTYLE)) & WS_EX_CLIENTEDGE, c.ex_style) << c.name;
    EXPECT_EQ(GetDlgCtrlID(window), c.id) << c.name;
    // All controls share the one font the form's window holds.
    EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0)), f.Window().Font()) << c.name;
    EXPECT_EQ(TextOf(window), std::wstring(c.text)) << c.name;
    RECT rect{};
    GetWindowRect(window, &rect);
    // The rectangle is passed as two points, turning screen coordinates into the form's client
    // coordinates, which are what the core's Left and Top hold.
    MapWindowPoints(HWND_DESKTOP, f.Main(), reinterpret_cast<POINT*>(&rect), 2);
    EXPECT_EQ(rect.left, static_cast<LONG>(c.control.Left())) << c.name;
    EXPECT_EQ(rect.top, static_cast<LONG>(c.control.Top())) << c.name;
    EXPECT_EQ(rect.right - rect.left, static_cast<LONG>(c.control.Width())) << c.name;
    EXPECT_EQ(rect.bottom - rect.top, static_cast<LONG>(c.control.Height())) << c.name;
  }

  // Changes made through the core reach the windows.
  button.SetCaption("Again");
  // Captions set after Create must still reach the existing windows.
  EXPECT_EQ(TextOf(Fixture::Handle(button)), std::wstring(L"Again")) << "button caption set later";
  f.form->SetCaption("Renamed");
  EXPECT_EQ(TextOf(f.Main()), std::wstring(L"Renamed")) << "form caption set later";
}

}  // namespace
