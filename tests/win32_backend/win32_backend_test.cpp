// Tests of the Win32 back end: picture scaling and frame styles, then real
// windows (run under Wine on the project's Wine desktop).
#include <windows.h>

#include <commctrl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "gui/backends/win32/bitmap_scale.h"
#include "gui/backends/win32/form_style.h"
#include "gui/backends/win32/win32_backend.h"
#include "gui/backends/win32/win32_controls.h"
#include "gui/backends/win32/win32_form.h"
#include "gui/backends/win32/win32_text.h"
#include "gui/core/application.h"
#include "gui/core/class_builder.h"
#include "gui/core/controls.h"
#include "gui/core/error.h"
#include "gui/core/form.h"
#include "gui/core/resources.h"
#include "gui/core/stream/stream_writer.h"

namespace {

using namespace gui;
using win32::ChildWindow;
using win32::FormWindow;
using win32::Win32Backend;

// Wraps the pixel bytes in a Bitmap: blue, green and red for each pixel, row after row with the
// first row first, so width times height times three bytes.
Bitmap Picture(int width, int height, std::vector<std::uint8_t> bgr) { return Bitmap{width, height, std::move(bgr)}; }

// ---- picture scaling

TEST(Scaling, AveragesTheAreaEachPixelCovers) {
  // One scaling check: the source picture, the target size, and the bytes the box filter must
  // produce for it.
  struct Case {
    const char* name;
    Bitmap source;
    int width, height;
    std::vector<std::uint8_t> expected;
  };
  // Worked numbers: in the 2x2 case the first channel averages 0, 10, 20 and 31 to 15.25, rounded
  // to 15, and the third averages 1, 2, 2, 2 to 1.75, rounded to 2. In the 3x1 case each target
  // pixel covers one and a half source pixels: (30 + 60 / 2) / 1.5 = 40 and (60 / 2 + 90) / 1.5 =
  // 80. The last case averages 255 and 0 to 127.5, which rounds up to 128.
  const Case cases[] = {
      {"same size is unchanged", Picture(2, 1, {1, 2, 3, 4, 5, 6}), 2, 1, {1, 2, 3, 4, 5, 6}},
      {"2x2 to 1x1 averages all four, rounded",
       Picture(2, 2, {0, 255, 1, 10, 255, 2, 20, 255, 2, 31, 255, 2}),
       1,
       1,
       {15, 255, 2}},
      {"4x1 to 2x1 averages pairs",
       Picture(4, 1, {0, 0, 0, 100, 0, 0, 200, 0, 0, 50, 0, 0}),
       2,
       1,
       {50, 0, 0, 125, 0, 0}},
      {"3x1 to 2x1 shares the middle pixel", Picture(3, 1, {30, 0, 0, 60, 0, 0, 90, 0, 0}), 2, 1, {40, 0, 0, 80, 0, 0}},
      {"1x4 to 1x2 keeps the top row first",
       Picture(1, 4, {10, 0, 0, 20, 0, 0, 30, 0, 0, 40, 0, 0}),
       1,
       2,
       {15, 0, 0, 35, 0, 0}},
      {"1x1 to 2x2 repeats the pixel", Picture(1, 1, {7, 8, 9}), 2, 2, {7, 8, 9, 7, 8, 9, 7, 8, 9, 7, 8, 9}},
      {"channels stay apart", Picture(2, 1, {255, 0, 0, 0, 0, 255}), 1, 1, {128, 0, 128}},
  };
  for (const Case& c : cases) {
    const Bitmap scaled = win32::ScaleBoxFilter(c.source, c.width, c.height);
    EXPECT_EQ(scaled.width, c.width) << c.name;
    EXPECT_EQ(scaled.height, c.height) << c.name;
    // Each case's name goes into every failure message, so a failing case can be told from the
    // others.
    EXPECT_TRUE(scaled.bgr == c.expected) << c.name;
  }

  // An icon-sized case: 8 x 8 blocks of one colour each become one pixel each.
  Bitmap blocks{128, 128, std::vector<std::uint8_t>(128 * 128 * 3)};
  for (int y = 0; y < 128; ++y) {
    for (int x = 0; x < 128; ++x) {
      // Each 8 x 8 block gets block row times 16 plus block column, so the 256 blocks take 0 to
      // 255, exactly a byte's range. Pixel (17, 9), for example, lies in block row 1, column 2 and
      // gets 18.
      const auto value = static_cast<std::uint8_t>((y / 8) * 16 + x / 8);
      for (int channel = 0; channel < 3; ++channel) blocks.bgr[(y * 128 + x) * 3 + channel] = value;
    }
  }
  // Each target pixel covers exactly one 8 x 8 block, so the box filter must return the block's
  // value with no neighbour mixed in.
  const Bitmap small = win32::ScaleBoxFilter(blocks, 16, 16);
  int wrong = 0;
  // Target pixel i, counted row by row, lies over block i, so its blue byte must equal i.
  // Mismatches are counted so that one failure line sums them up.
  for (int i = 0; i < 16 * 16; ++i) wrong += small.bgr[i * 3] != i;
  EXPECT_EQ(wrong, 0) << "pixels of 128 x 128 in 8 x 8 blocks scaled to 16 x 16 that are not their block's value";
}

TEST(Scaling, RefusesWhatItCannotScale) {
  struct Case {
    const char* name;
    Bitmap source;
    int width, height;
  };
  // Each case must make ScaleBoxFilter throw Error: no pixels, fewer bytes than the 2 x 2 x 3 = 12
  // the size needs, or a target side of zero or below.
  const Case cases[] = {
      {"empty picture", Picture(0, 0, {}), 16, 16},
      {"data shorter than the size says", Picture(2, 2, {1, 2, 3}), 1, 1},
      {"zero target width", Picture(1, 1, {1, 2, 3}), 0, 1},
      {"negative target height", Picture(1, 1, {1, 2, 3}), 1, -1},
  };
  for (const Case& c : cases) {
    bool threw = false;
    try {
      // The result is discarded; only whether an Error escapes matters.
      win32::ScaleBoxFilter(c.source, c.width, c.height);
    } catch (const Error&) {
      threw = true;
    }
    EXPECT_TRUE(threw) << c.name;
  }
}

// ---- frame styles

TEST(FrameStyles, FollowBorderStyleAndIcons) {
  using enum TFormBorderStyle;
  // Each border icon is one bit, so sets of icons combine with |.
  constexpr TBorderIcons kSystem = BorderIconBit(TBorderIcon::biSystemMenu);
  constexpr TBorderIcons kMin = BorderIconBit(TBorderIcon::biMinimize);
  constexpr TBorderIcons kMax = BorderIconBit(TBorderIcon::biMaximize);
  constexpr TBorderIcons kHelp = BorderIconBit(TBorderIcon::biHelp);
  // Every expected style includes this bit, whatever the border and icons.
  constexpr DWORD kBase = WS_CLIPCHILDREN;
  struct Case {
    const char* name;
    TFormBorderStyle border;
    TBorderIcons icons;
    DWORD style, ex_style;
  };
  // The cases expect minimise and maximise boxes only together with the system menu, no maximise
  // box on a fixed frame, a bare popup for no border, only the system menu (plus help when asked)
  // on a dialog frame, and no help button beside a minimise box.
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
    // FrameOf folds the border style and the icon set into the one value that FormWindowStyles
    // takes.
    const win32::WindowStyles styles = win32::FormWindowStyles(FrameOf(c.border, c.icons));
    EXPECT_EQ(styles.style, c.style) << c.name;
    EXPECT_EQ(styles.ex_style, c.ex_style) << c.name;
  }
}

// ---- real windows

// A back end and a form on it; failures the back end shows are collected.
struct Fixture {
  std::vector<std::string> errors;
  // Declared after errors so that the callback's reference is valid from construction. Members are
  // destroyed in reverse order, so the form goes first, then the back end, then errors.
  std::unique_ptr<Win32Backend> backend =
      std::make_unique<Win32Backend>([this](const std::string& message) { errors.push_back(message); });
  std::unique_ptr<TForm> form = std::make_unique<TForm>();
  // Counts OnActivate calls, which tests compare with how often the form should have become
  // active.
  int activations = 0;

  Fixture() {
    backend->SetApplicationTitle("Fixture title");
    form->SetCaption("Fixture form");
    form->SetClientWidth(320);
    form->SetClientHeight(240);
    form->SetBorderStyle(TFormBorderStyle::bsSingle);
    form->OnActivate = [this](TObject*) { ++activations; };
  }

  // Each collected failure becomes a separate test failure when the fixture goes out of scope.
  ~Fixture() {
    for (const std::string& error : errors) ADD_FAILURE() << "the back end showed a failure: " + error;
  }

  template <class T>
  T& Add(const char* name, int left, int top, int width, int height) {
    // The form takes ownership of the new control and returns a reference to it. Position and size
    // are set before Create, and the Controls test checks that the windows get them.
    T& control = form->InsertComponent(std::make_unique<T>());
    control.SetName(name);
    control.SetLeft(left);
    control.SetTop(top);
    control.SetWidth(width);
    control.SetHeight(height);
    return control;
  }

  // Creates the form's window and its controls' windows on this back end. The FormWindow test
  // expects the form's window to stay hidden until Show or Run.
  void Create() { form->CreateWindowAndControls(*backend); }
  FormWindow& Window() const { return dynamic_cast<FormWindow&>(*form->Window()); }
  HWND Main() const { return Window().Handle(); }
  // Static, since only the control is needed. Its peer must be a ChildWindow, otherwise the
  // reference cast throws std::bad_cast.
  static HWND Handle(const TControl& control) { return dynamic_cast<ChildWindow&>(*control.Peer()).Handle(); }
};

std::wstring TextOf(HWND window) {
  const auto length = static_cast<int>(SendMessageW(window, WM_GETTEXTLENGTH, 0, 0));
  // One extra character leaves room for the terminator that WM_GETTEXT writes.
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  const auto got =
      static_cast<int>(SendMessageW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data())));
  // WM_GETTEXT returns the count copied without the terminator, so resizing to it drops the
  // terminator.
  text.resize(static_cast<std::size_t>(got));
  return text;
}

// A window's style fits in 32 bits, hence the cast to DWORD.
DWORD StyleOf(HWND window) { return static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE)); }

// Handles the messages waiting, as the message loop would.
void Pump() {
  // Drains the queue without waiting: PeekMessageW returns at once when nothing is queued, so a
  // test can handle what its last call posted and then go on.
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

// Plays steps inside Run's message loop, each posted behind whatever the step
// before it posted. The steps end the run themselves; should they not, a guard
// closes the main window so that Run ends, and the test fails.
class Script {
 public:
  // Makes a message-only window (its parent is HWND_MESSAGE), which is never shown, to receive the
  // steps, and stores this in its user data so that the static procedure can find the Script.
  explicit Script(std::vector<std::function<void()>> steps) : steps_(std::move(steps)) {
    window_ = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    SetWindowSubclass(window_, Procedure, 1, 0);
  }
  // Removes the same subclass id and procedure that the constructor installed, and only then
  // destroys the window.
  ~Script() {
    RemoveWindowSubclass(window_, Procedure, 1);
    DestroyWindow(window_);
  }

  // Starts once Run runs. With no main window given (not made yet), the guard
  // ends the message loop itself.
  void Start(HWND main) {
    // Kept for the guard; nullptr makes the guard post a quit message instead of closing a window.
    main_ = main;
    // Posted, not called, so the first step runs only once a message loop, normally Run's, takes
    // the message off the queue.
    PostMessageW(window_, kNextStep, 0, 0);
    // Timer 1 fires after 20,000 ms, 20 seconds, if the steps have not ended the run by then.
    SetTimer(window_, 1, 20000, nullptr);
  }
  // Counts the steps that were started, including any that threw.
  std::size_t StepsRun() const { return next_; }

 private:
  // A private message number, taken from the WM_APP range that applications may define for
  // themselves.
  static constexpr UINT kNextStep = WM_APP + 7;

  // Finds the Script through the window's user data. Only the next-step message and the guard
  // timer are handled here; every other message goes to the default procedure.
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR, DWORD_PTR) {
    auto* self = reinterpret_cast<Script*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (message == kNextStep) {
      self->Step();
      return 0;
    }
    if (message == WM_TIMER) {
      // Killed at once, so the guard acts only once even if the close takes a while.
      KillTimer(window, 1);
      ADD_FAILURE() << "the run did not end after its " + std::to_string(self->next_) + " steps";
      // The Run test expects closing the main window to end Run. With no main window,
      // PostQuitMessage ends whatever loop is running.
      if (self->main_ != nullptr) {
        PostMessageW(self->main_, WM_CLOSE, 0, 0);
      } else {
        PostQuitMessage(0);
      }
      return 0;
    }
    return DefSubclassProc(window, message, wparam, lparam);
  }

  // Runs one step and then queues the next. Anything the step posted already sits ahead of that
  // next-step message, so it is handled before the next step runs.
  void Step() {
    // After the last step, one more next-step message arrives and stops here without posting
    // again, which ends the chain.
    if (next_ == steps_.size()) return;
    try {
      // next_ advances before the call, so a throwing step still counts and is never run twice.
      steps_[next_++]();
    } catch (const std::exception& e) {
      // The failure is recorded and the script goes on with its next step. Only std::exception
      // types are caught here.
      ADD_FAILURE() << std::string("step threw: ") + e.what();
    }
    PostMessageW(window_, kNextStep, 0, 0);
  }

  std::vector<std::function<void()>> steps_;
  HWND window_ = nullptr;
  HWND main_ = nullptr;
  std::size_t next_ = 0;
};

TEST(FormWindow, HasTheFormsClientSizeFrameAndPlace) {
  using enum TFormBorderStyle;
  struct Case {
    const char* name;
    TFormBorderStyle border;
    TPosition position;
  };
  // The designed cases check that Left and Top become the frame's top-left corner; the centred
  // cases must override them.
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
    // A client rectangle always starts at 0, 0, so right and bottom are the client width and
    // height, which must match the form's whatever frame surrounds them.
    EXPECT_EQ(client.right, 450L) << c.name;
    EXPECT_EQ(client.bottom, 300L) << c.name;
    // The whole frame is centred, not the client area. On a screen 1024 wide, a frame 466 wide
    // must start at (1024 - 466) / 2 = 279.
    if (c.position == TPosition::poScreenCenter) {
      EXPECT_EQ(frame.left, static_cast<LONG>((GetSystemMetrics(SM_CXSCREEN) - (frame.right - frame.left)) / 2))
          << c.name;
      EXPECT_EQ(frame.top, static_cast<LONG>((GetSystemMetrics(SM_CYSCREEN) - (frame.bottom - frame.top)) / 2))
          << c.name;
    } else {
      EXPECT_EQ(frame.left, 37L) << c.name;
      EXPECT_EQ(frame.top, 53L) << c.name;
    }
    const win32::WindowStyles styles = win32::FormWindowStyles(f.form->Frame());
    // Masked, so the window may carry more style bits than FormWindowStyles asks for, but none of
    // those it asks for may be missing.
    EXPECT_EQ(StyleOf(main) & styles.style, static_cast<DWORD>(styles.style)) << c.name;
    EXPECT_EQ(TextOf(main), std::wstring(L"Fixture form")) << c.name;
    // The form's window is owned by the application window.
    EXPECT_EQ(GetWindow(main, GW_OWNER), f.backend->ApplicationHandle()) << c.name;
    EXPECT_FALSE(IsWindowVisible(main)) << std::string(c.name) + ": shown before Run";
  }
}

TEST(ApplicationWindow, CarriesTheTitle) {
  Fixture f;
  const HWND application = f.backend->ApplicationHandle();
  EXPECT_EQ(TextOf(application), std::wstring(L"Fixture title")) << "first title";
  f.backend->SetApplicationTitle("Second title");
  // Setting the title again must update the existing window, not make a new one.
  EXPECT_EQ(f.backend->ApplicationHandle(), application) << "retitling keeps the window";
  EXPECT_EQ(TextOf(application), std::wstring(L"Second title")) << "second title";
  RECT frame{};
  GetWindowRect(application, &frame);
  // The application window has zero width and height, yet the test expects it to have a caption, a
  // system menu and a minimise box.
  EXPECT_EQ(frame.right - frame.left, 0L) << "application window width";
  EXPECT_EQ(frame.bottom - frame.top, 0L) << "application window height";
  EXPECT_EQ(StyleOf(application),
            static_cast<DWORD>(WS_POPUP | WS_CLIPSIBLINGS | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX))
      << "application window style before Run";
}

TEST(Controls, GetTheirClassStyleIdFontAndText) {
  Fixture f;
  TLabel& label = f.Add<TLabel>("Note", 8, 284, 436, 16);
  // The & must come through as written; the label's expected style carries SS_NOPREFIX.
  label.SetCaption("Copyright & more");
  TButton& button = f.Add<TButton>("Press", 8, 8, 432, 20);
  button.SetCaption("TEST THIS");
  TMemo& memo = f.Add<TMemo>("Log", 8, 32, 432, 247);
  // A read-only memo with automatic bars both ways and no wrap gives the memo style expected
  // below.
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
  // The styles must match exactly, not just contain these bits. Among the extended styles only
  // WS_EX_CLIENTEDGE is checked. The expected control ids are -1 for the label and 101 and 102 for
  // the button and memo.
  const Case cases[] = {
      {"label", label, L"Static", WS_CHILD | WS_VISIBLE | SS_LEFTNOWORDWRAP | SS_NOPREFIX, 0, -1, L"Copyright & more"},
      {"button", button, L"Button", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, 101, L"TEST THIS"},
      {"memo", memo, L"Edit",
       WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_HSCROLL | WS_VSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOHSCROLL |
           ES_AUTOVSCROLL,
       WS_EX_CLIENTEDGE, 102, L""},
  };
  for (const Case& c : cases) {
    const HWND window = Fixture::Handle(c.control);
    wchar_t class_name[64] = {};
    GetClassNameW(window, class_name, 64);
    // Compared with lstrcmpiW, so the case of the class name does not matter.
    EXPECT_TRUE(lstrcmpiW(class_name, c.window_class) == 0) << c.name;
    EXPECT_EQ(GetParent(window), f.Main()) << c.name;
    EXPECT_EQ(StyleOf(window), c.style) << c.name;
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongPtrW(window, GWL_EXSTYLE)) & WS_EX_CLIENTEDGE, c.ex_style) << c.name;
    EXPECT_EQ(GetDlgCtrlID(window), c.id) << c.name;
    // Every control must use the one font that the back end hands out.
    EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0)), f.backend->Font()) << c.name;
    EXPECT_EQ(TextOf(window), std::wstring(c.text)) << c.name;
    RECT rect{};
    GetWindowRect(window, &rect);
    // Converts the screen rectangle, read as two POINTs, into the main window's client
    // coordinates, so it can be compared with Left and Top.
    MapWindowPoints(HWND_DESKTOP, f.Main(), reinterpret_cast<POINT*>(&rect), 2);
    EXPECT_EQ(rect.left, static_cast<LONG>(c.control.Left())) << c.name;
    EXPECT_EQ(rect.top, static_cast<LONG>(c.control.Top())) << c.name;
    EXPECT_EQ(rect.right - rect.left, static_cast<LONG>(c.control.Width())) << c.name;
    EXPECT_EQ(rect.bottom - rect.top, static_cast<LONG>(c.control.Height())) << c.name;
  }

  // Changes made through the core reach the windows.
  button.SetCaption("Again");
  // Checked with no pump in between, so the caption must reach the window within the call to
  // SetCaption.
  EXPECT_EQ(TextOf(Fixture::Handle(button)), std::wstring(L"Again")) << "button caption set later";
  f.form->SetCaption("Renamed");
  EXPECT_EQ(TextOf(f.Main()), std::wstring(L"Renamed")) << "form caption set later";
}

// ---- text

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
  // Widen converts UTF-8 to UTF-16, so a character past the 16-bit range comes back as two
  // wchar_t.
  for (const Case& c : cases) EXPECT_EQ(win32::Widen(c.text), c.expected) << c.name;

  // Each of these byte strings is invalid UTF-8, and Widen must throw an Error whose message says
  // so.
  const char* invalid[] = {"\xFF", "gr\xC3", "\xC0\xAF", "\xED\xA0\x80", "caf\xE9"};
  for (const char* text : invalid) {
    std::string message;
    try {
      // If nothing is thrown, message stays empty and the check below fails, showing the input.
      win32::Widen(text);
    } catch (const Error& e) {
      message = e.what();
    }
    EXPECT_TRUE(message.find("not valid UTF-8") != std::string::npos)
        << "invalid UTF-8 \"" + std::string(text) + "\": " + message;
  }

  // A caption as the stored form holds it.
  Fixture f;
  // The form holds captions as UTF-8 bytes, and the windows must get them converted.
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
  // Word wrap drops both the horizontal bar and ES_AUTOHSCROLL, even when ssBoth asks for the bar.
  // Every case without wrap expects ES_AUTOHSCROLL.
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
    // Only the four bits that the case decides are compared; the bits every memo has are checked
    // next.
    EXPECT_EQ(style & (kBars | ES_AUTOHSCROLL | ES_READONLY), c.expected) << c.name;
    // In every case the memo is multiline, scrolls vertically by itself and is a tab stop.
    EXPECT_EQ(style & (ES_MULTILINE | ES_AUTOVSCROLL | WS_TABSTOP),
              static_cast<DWORD>(ES_MULTILINE | ES_AUTOVSCROLL | WS_TABSTOP))
        << c.name;
  }
}

// Counts whole-text replacements sent to a control.
LRESULT CALLBACK CountSetText(HWND window, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR, DWORD_PTR count) {
  // The reference data points to the test's int counter. Each WM_SETTEXT adds one and is then
  // passed on unchanged.
  if (message == WM_SETTEXT) ++*reinterpret_cast<int*>(count);
  return DefSubclassProc(window, message, wparam, lparam);
}

TEST(Memo, ShowsItsLinesAndAppendsAtTheEnd) {
  Fixture f;
  TMemo& held = f.Add<TMemo>("Held", 0, 0, 100, 100);
  // Lines added before Create, including an empty one, must all appear once the window exists.
  held.Lines().Add("one");
  held.Lines().Add("");
  held.Lines().Add("three");
  TMemo& log = f.Add<TMemo>("Log", 0, 100, 100, 100);
  f.Create();
  // Lines are joined with CRLF and nothing follows the last, so the empty middle line shows as two
  // CRLFs in a row.
  EXPECT_EQ(TextOf(Fixture::Handle(held)), std::wstring(L"one\r\n\r\nthree")) << "lines held before the window";
  EXPECT_EQ(TextOf(Fixture::Handle(log)), std::wstring(L"")) << "empty memo";

  int set_text = 0;
  // Counts whole-text replacements of the log from here on. set_text lives in this test's frame,
  // so the subclass is removed before the test returns.
  SetWindowSubclass(Fixture::Handle(log), CountSetText, 1, reinterpret_cast<DWORD_PTR>(&set_text));
  struct Step {
    const char* line;
    const wchar_t* text_after;
  };
  // Each expected text is the previous one plus CRLF and the new line; the first has no separator.
  // Adding an empty line leaves a trailing CRLF.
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
  // Zero means each append added text at the end instead of replacing the whole text.
  EXPECT_EQ(set_text, 0) << "times the whole text was set while appending";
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
    // "TEST completed at " is 18 characters and the number is padded to 12 digits, so each line is
    // 30 characters and fits the 32-byte buffer with its terminator.
    std::snprintf(line, sizeof line, "TEST completed at %012d", i);
    log.Lines().Add(line);
    // Built the way the memo joins lines: CRLF between lines, none after the last.
    if (i > 0) expected += L"\r\n";
    // The line is plain ASCII, so each char widens to the same code in a wchar_t.
    for (const char* c = line; *c; ++c) expected += static_cast<wchar_t>(*c);
  }
  const std::wstring text = TextOf(Fixture::Handle(log));
  // 2,000 lines of 30 characters plus 1,999 CRLFs make 63,998 characters.
  EXPECT_EQ(text.size(), expected.size()) << "length of 2,000 lines";
  EXPECT_TRUE(text == expected) << "2,000 lines arrive whole and in order";
  // With wrap off, each line of the log is one line of the control, so the count must be exactly
  // 2,000.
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
    // Checked only when an Error was caught; a missing throw is reported by the next check.
    EXPECT_TRUE(std::string(e.what()).find("did not take the whole line") != std::string::npos) << e.what();
  }
  EXPECT_TRUE(threw) << "appending past the control's limit throws";
  // No part of the refused line may stay in the control.
  EXPECT_EQ(TextOf(Fixture::Handle(log)), std::wstring(L"kept")) << "text after the refused line";
  // The line list must not grow either, so the memo's lines and its window agree.
  EXPECT_EQ(log.Lines().Count(), static_cast<std::size_t>(1)) << "lines after the refused line";
}

TEST(TabStops, FollowTabOrderAndTheFocusStartsOnTheFirst) {
  struct Case {
    const char* name;
    bool active_control;  // the form names the memo as its active control
  };
  // In the second case the form names the memo as its active control, which must then take the
  // first focus in place of the first tab stop.
  for (const Case& c : {Case{"first tab stop", false}, Case{"the form's active control", true}}) {
    Fixture f;
    // Created in one order, tabbed through in another.
    TButton& late = f.Add<TButton>("Late", 8, 8, 100, 20);
    // Added first but given tab order 1, so the tab order, not the order of adding, must decide
    // the sequence.
    late.SetTabOrder(1);
    TButton& early = f.Add<TButton>("Early", 8, 40, 100, 20);
    early.SetTabOrder(0);
    // The label takes no part in tabbing; the checks below expect Tab to pass it by.
    f.Add<TLabel>("Label", 8, 70, 100, 20);
    TMemo& memo = f.Add<TMemo>("Memo", 8, 100, 100, 60);
    memo.SetTabOrder(2);
    if (c.active_control) f.form->SetActiveControl(&memo);
    f.Create();
    // Showing the form without Run is enough to activate it and set the first focus.
    f.Window().Show();

    const HWND main = f.Main();
    const HWND e = Fixture::Handle(early), l = Fixture::Handle(late), m = Fixture::Handle(memo);
    EXPECT_EQ(GetNextDlgTabItem(main, e, FALSE), l) << std::string(c.name) + ": after Early";
    EXPECT_EQ(GetNextDlgTabItem(main, l, FALSE), m) << std::string(c.name) + ": after Late";
    // Tab goes Early, Late, Memo and then wraps back to Early.
    EXPECT_EQ(GetNextDlgTabItem(main, m, FALSE), e) << std::string(c.name) + ": after Memo";
    EXPECT_EQ(GetFocus(), c.active_control ? m : e) << std::string(c.name) + ": focus when first shown";
    EXPECT_EQ(f.activations, 1) << std::string(c.name) + ": activations when first shown";
  }
}

// A key press as the message loop gets it, handled as Run handles it.
void PressKey(HWND target, WPARAM key) {
  // A key-down for the target whose lParam carries a repeat count of 1, as a real press would.
  MSG message{target, WM_KEYDOWN, key, 1, 0, {}};
  // As in Run's loop, the dialog manager of the top-level window sees the key first; only keys it
  // does not handle are translated and dispatched.
  if (!IsDialogMessageW(GetAncestor(target, GA_ROOT), &message)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  // Handles what the key posted before the test checks the outcome.
  Pump();
}

TEST(Keys, MoveTheFocusAndPressTheFocusedButton) {
  Fixture f;
  TButton& button = f.Add<TButton>("Button", 8, 8, 100, 20);
  TMemo& memo = f.Add<TMemo>("Memo", 8, 40, 100, 60);
  memo.SetTabOrder(1);
  // Read-only, so the keys pressed in it below change no text.
  memo.SetReadOnly(true);
  int clicks = 0;
  // Counts clicks and checks that each one comes from the button itself.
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
  // Enter presses the button only while the button has the focus, Escape presses and closes
  // nothing, and Tab leaves the memo instead of going into its text.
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
    // Sent to whichever window has the focus, as a real key press would be.
    PressKey(GetFocus(), step.key);
    EXPECT_EQ(GetFocus(), step.focus_after) << step.name;
    EXPECT_EQ(clicks, step.clicks_after) << step.name;
    // Only the person closes the window: no key of theirs does it behind their back.
    EXPECT_TRUE(!f.Window().Closed() && IsWindowVisible(f.Main())) << step.name;
  }

  // The answers the dialog manager works from.
  SetFocus(b);
  // With the button focused, the form reports id 101 as its default button, which is how Enter
  // presses it. With the memo focused it reports none.
  EXPECT_EQ(SendMessageW(f.Main(), DM_GETDEFID, 0, 0), static_cast<LRESULT>(MAKELRESULT(101, DC_HASDEFID)))
      << "default button while the button has the focus";
  SetFocus(m);
  EXPECT_EQ(SendMessageW(f.Main(), DM_GETDEFID, 0, 0), static_cast<LRESULT>(0))
      << "default button while the memo has the focus";
  MSG tab{m, WM_KEYDOWN, VK_TAB, 0, 0, {}};
  MSG enter{m, WM_KEYDOWN, VK_RETURN, 0, 0, {}};
  // Asks the memo, as the dialog manager does, which keys it wants to handle itself.
  const auto tab_code = SendMessageW(m, WM_GETDLGCODE, VK_TAB, reinterpret_cast<LPARAM>(&tab));
  const auto enter_code = SendMessageW(m, WM_GETDLGCODE, VK_RETURN, reinterpret_cast<LPARAM>(&enter));
  // The memo must leave Tab and Escape to the dialog manager but still claim Enter.
  EXPECT_EQ(tab_code & (DLGC_WANTTAB | DLGC_WANTALLKEYS), static_cast<LRESULT>(0)) << "memo's claim on Tab";
  MSG escape{m, WM_KEYDOWN, VK_ESCAPE, 0, 0, {}};
  const auto escape_code = SendMessageW(m, WM_GETDLGCODE, VK_ESCAPE, reinterpret_cast<LPARAM>(&escape));
  EXPECT_EQ(escape_code & DLGC_WANTALLKEYS, static_cast<LRESULT>(0)) << "memo's claim on Escape";
  EXPECT_TRUE(enter_code & DLGC_WANTALLKEYS) << "the memo still claims other keys";

  // A click, and commands that name no control of the form.
  SendMessageW(b, BM_CLICK, 0, 0);
  // BM_CLICK clicks the button as a mouse click would, which gives the third click.
  EXPECT_EQ(clicks, 3) << "clicks after BM_CLICK";
  // IDOK names no control of this form, so this command must press nothing.
  SendMessageW(f.Main(), WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  // The button's id paired with an edit notification and the memo's handle is not a click of the
  // button.
  SendMessageW(f.Main(), WM_COMMAND, MAKEWPARAM(101, EN_CHANGE), reinterpret_cast<LPARAM>(m));
  EXPECT_EQ(clicks, 3) << "clicks after commands that press nothing";
}

TEST(Activation, RestoresTheFocusAndRunsOnActivate) {
  Fixture f;
  f.Add<TButton>("Button", 8, 8, 100, 20);
  TMemo& memo = f.Add<TMemo>("Memo", 8, 40, 100, 60);
  memo.SetTabOrder(1);
  f.Create();
  f.Window().Show();
  EXPECT_EQ(f.activations, 1) << "activations when shown";

  // Moves the focus off the first control, so switching back shows whether the focus is restored
  // rather than reset.
  SetFocus(Fixture::Handle(memo));
  // A top-level window outside the form, there only to take the activation away.
  const HWND other = CreateWindowExW(0, L"STATIC", L"Other", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 100, 100, nullptr,
                                     nullptr, nullptr, nullptr);
  SetActiveWindow(other);
  Pump();
  EXPECT_TRUE(GetActiveWindow() != f.Main()) << "the other window took the activation";
  // Losing the activation must not run OnActivate.
  EXPECT_EQ(f.activations, 1) << "activations after switching away";
  SetActiveWindow(f.Main());
  Pump();
  EXPECT_EQ(GetFocus(), Fixture::Handle(memo)) << "focus after switching back";
  EXPECT_EQ(f.activations, 2) << "activations after switching back";
  // Destroyed and then pumped, so the extra window does not linger into later tests.
  DestroyWindow(other);
  Pump();
}

// Returns the icon's colour bitmap as top-down rows of 4-byte pixels and sets width and height. If
// GetIconInfo fails, it returns nothing and leaves width and height unchanged.
std::vector<std::uint8_t> IconPixels(HICON icon, int& width, int& height) {
  ICONINFO info{};
  if (!GetIconInfo(icon, &info)) return {};
  BITMAP bitmap{};
  GetObjectW(info.hbmColor, sizeof bitmap, &bitmap);
  width = bitmap.bmWidth;
  height = bitmap.bmHeight;
  BITMAPINFO format{};
  format.bmiHeader.biSize = sizeof format.bmiHeader;
  format.bmiHeader.biWidth = width;
  // A negative height asks GetDIBits for top-down rows, so row 0 of pixels is the top of the
  // picture.
  format.bmiHeader.biHeight = -height;
  format.bmiHeader.biPlanes = 1;
  // 32 bits per pixel gives four bytes per pixel, blue, green, red and one more, with no row
  // padding, which the indexing in CheckRedOverBlue relies on.
  format.bmiHeader.biBitCount = 32;
  format.bmiHeader.biCompression = BI_RGB;
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
  const HDC screen = GetDC(nullptr);
  GetDIBits(screen, info.hbmColor, 0, static_cast<UINT>(height), pixels.data(), &format, DIB_RGB_COLORS);
  ReleaseDC(nullptr, screen);
  // GetIconInfo hands out its own colour and mask bitmaps, which the caller deletes.
  DeleteObject(info.hbmColor);
  DeleteObject(info.hbmMask);
  return pixels;
}

// A square BMP file image (side a multiple of 4: rows need no padding), red
// on top, blue below: a picture drawn bottom row first would be upside down.
// The file holds it bottom row first.
std::vector<std::uint8_t> RedOverBlueBmp(int side) {
  // With side 64, say, a row is 192 bytes and the file is 54 + 192 * 64 = 12,342 bytes.
  const std::size_t row = static_cast<std::size_t>(side) * 3;
  // 54 bytes of BMP headers, a 14-byte file header and a 40-byte info header, come before the
  // pixel rows.
  std::vector<std::uint8_t> file(54 + row * static_cast<std::size_t>(side));
  auto put32 = [&](std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) file[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
  };
  // BMP field offsets: file size at 2, pixel data offset at 10, info header size at 14, width at
  // 18, height at 22, planes at 26 and bits per pixel at 28. The other header bytes stay zero.
  file[0] = 'B', file[1] = 'M';
  put32(2, static_cast<std::uint32_t>(file.size()));
  put32(10, 54);
  put32(14, 40);
  put32(18, static_cast<std::uint32_t>(side));
  // A positive height means the rows are stored bottom row first.
  put32(22, static_cast<std::uint32_t>(side));
  file[26] = 1;
  file[28] = 24;
  for (int y = 0; y < side; ++y) {  // y counts from the bottom row
    // Rows side / 2 and above, counted from the bottom, form the top half, so they are red.
    const bool red = y >= side / 2;
    for (int x = 0; x < side; ++x) {
      std::uint8_t* pixel = &file[54 + static_cast<std::size_t>(y) * row + static_cast<std::size_t>(x) * 3];
      // The bytes go blue, green, red; green keeps the vector's initial zero.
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
  // Four bytes per pixel with row 0 at the top; byte 2 is red and byte 0 is blue.
  auto at = [&](int x, int y) { return &pixels[static_cast<std::size_t>((y * width + x) * 4)]; };
  // The top left must be red and the bottom right blue. A picture kept bottom row first without
  // flipping would fail both.
  EXPECT_EQ(static_cast<int>(at(0, 0)[2]), 255) << name + ": red in the top left corner";
  EXPECT_EQ(static_cast<int>(at(0, 0)[0]), 0) << name + ": no blue in the top left corner";
  EXPECT_EQ(static_cast<int>(at(width - 1, height - 1)[0]), 255) << name + ": blue in the bottom right corner";
  EXPECT_EQ(static_cast<int>(at(width - 1, height - 1)[2]), 0) << name + ": no red in the bottom right corner";
}

// Returns the icon the window has for ICON_BIG or ICON_SMALL.
HICON IconOf(HWND window, WPARAM which) { return reinterpret_cast<HICON>(SendMessageW(window, WM_GETICON, which, 0)); }

TEST(TitleBarIcons, ShowTheFormsPicture) {
  Fixture f;
  // Four times the small icon size, so the big icon keeps the picture's own side while the small
  // one must be scaled down by four.
  const int side = 4 * GetSystemMetrics(SM_CXSMICON);
  // The form takes its icon as stored: a byte count, then a BMP file.
  const std::vector<std::uint8_t> file = RedOverBlueBmp(side);
  std::vector<std::uint8_t> data(4);
  // The byte count prefix takes 4 bytes, least significant first.
  for (int i = 0; i < 4; ++i) data[i] = static_cast<std::uint8_t>(file.size() >> (8 * i));
  data.insert(data.end(), file.begin(), file.end());
  f.form->SetIconData(data);
  f.Create();
  CheckRedOverBlue(IconOf(f.Main(), ICON_BIG), side, "big icon");
  CheckRedOverBlue(IconOf(f.Main(), ICON_SMALL), GetSystemMetrics(SM_CXSMICON), "small icon");
}

// The taskbar entry's icon is the application's, set by Initialize: the
// "MAINICON" resource when there is one, else the system's default icon,
// never the main window's.
TEST(ApplicationIcon, IsMainIconOrTheSystemDefault) {
  // Twice the small icon size, so the small icon is scaled to half.
  const int side = 2 * GetSystemMetrics(SM_CXSMICON);
  // Static, so the bytes handed to the resource list stay alive for the rest of the program.
  static const std::vector<std::uint8_t> main_icon = RedOverBlueBmp(side);
  // In this order: the resource list only grows.
  for (const bool registered : {false, true}) {
    const std::string name = registered ? "MAINICON registered" : "no MAINICON";
    // Added before Initialize, which is expected to set the application icon from it.
    if (registered) LazarusResources().Add("MAINICON", "BMP", main_icon);
    std::vector<std::string> errors;
    Win32Backend* backend = nullptr;
    // The factory keeps a plain pointer to the back end it makes, for the checks below; ownership
    // goes to the application.
    TApplication application([&]() -> std::unique_ptr<Backend> {
      auto made = std::make_unique<Win32Backend>([&](const std::string& message) { errors.push_back(message); });
      backend = made.get();
      return made;
    });
    application.SetTitle("Icon test");
    application.Initialize();
    const HWND window = backend->ApplicationHandle();
    if (registered) {
      CheckRedOverBlue(IconOf(window, ICON_BIG), side, name + ": big icon");
      CheckRedOverBlue(IconOf(window, ICON_SMALL), GetSystemMetrics(SM_CXSMICON), name + ": small icon");
    } else {
      // IDI_APPLICATION is the system's default application icon. The small one is expected to be
      // the shared image at the small icon size.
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
    TForm form;
    form.SetCaption("Icon form");
    form.SetClientWidth(100);
    form.SetClientHeight(100);
    std::vector<std::uint8_t> data(4);
    // Twice this case's side, so the form's icon differs in size from the one put on the
    // application window.
    const std::vector<std::uint8_t> other = RedOverBlueBmp(2 * side);
    for (int i = 0; i < 4; ++i) data[i] = static_cast<std::uint8_t>(other.size() >> (8 * i));
    data.insert(data.end(), other.begin(), other.end());
    form.SetIconData(data);
    form.CreateWindowAndControls(*backend);
    const HWND main = dynamic_cast<FormWindow&>(*form.Window()).Handle();
    // The single step runs inside Run while the main window shows, then closes it, which ends Run.
    Script script({[&] {
      EXPECT_EQ(IconOf(window, ICON_BIG), big_before) << name + ": application icon while the main window shows";
      PostMessageW(main, WM_CLOSE, 0, 0);
    }});
    script.Start(main);
    backend->Run(form);
    // One step run means the close ended Run, not the guard.
    EXPECT_EQ(script.StepsRun(), static_cast<std::size_t>(1)) << name + ": steps run";
    for (const std::string& error : errors) ADD_FAILURE() << name + ": the back end showed a failure: " + error;
  }
}

TEST(Run, ShowsTheWindowsAndEndsWhenTheMainWindowCloses) {
  Fixture f;
  TButton& button = f.Add<TButton>("Button", 8, 8, 100, 20);
  // Named as the active control, so the focus check below has a single right answer.
  f.form->SetActiveControl(&button);
  f.Create();
  const HWND main = f.Main();
  const HWND application = f.backend->ApplicationHandle();
  // Checked inside Run, because the windows are expected to show only once it runs.
  Script script({[&] {
    EXPECT_TRUE(IsWindowVisible(main)) << "main window shown";
    EXPECT_TRUE(IsWindowVisible(application)) << "application window shown: it carries the taskbar entry";
    EXPECT_EQ(GetActiveWindow(), main) << "active window";
    EXPECT_EQ(GetFocus(), Fixture::Handle(button)) << "focus";
    EXPECT_EQ(f.activations, 1) << "activations";
    PostMessageW(main, WM_CLOSE, 0, 0);
  }});
  script.Start(main);
  f.backend->Run(*f.form);
  EXPECT_EQ(script.StepsRun(), static_cast<std::size_t>(1)) << "steps run before the window closed";
  // Run returns with the main window hidden but not destroyed; freeing the form later destroys it.
  EXPECT_TRUE(IsWindow(main)) << "closing keeps the window for its owner to free";
  EXPECT_FALSE(IsWindowVisible(main)) << "closing hides the window";
}

TEST(Minimising, TheMainWindowMinimisesTheApplication) {
  struct Case {
    const char* name;
    // Minimises the main window one way; each case then restores it through the application
    // window.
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
    // Three steps, each run after what the one before it posted: minimise; check, then restore;
    // check, then close.
    Script script({
        [&] {
          // The memo gets the focus first, so the restore can be seen to bring it back.
          SetFocus(Fixture::Handle(memo));
          c.minimise(main);
        },
        [&] {
          // Either way of minimising must minimise the application window and hide the main window
          // along with it.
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
          // OnActivate runs once for the first show and once for the restore; the minimise adds
          // none.
          EXPECT_EQ(f.activations, 2) << name + "activations: the first show and the restore";
          PostMessageW(main, WM_CLOSE, 0, 0);
        },
    });
    script.Start(main);
    f.backend->Run(*f.form);
    // All three steps ran, so the final close ended Run, not the guard.
    EXPECT_EQ(script.StepsRun(), static_cast<std::size_t>(3)) << name + "steps run before the window closed";
  }
}

TEST(Closing, TheApplicationWindowClosesTheMainWindow) {
  Fixture f;
  f.Create();
  const HWND main = f.Main();
  const HWND application = f.backend->ApplicationHandle();
  // Closing the application window must close the main window, which ends Run.
  Script script({[&] { PostMessageW(application, WM_CLOSE, 0, 0); }});
  script.Start(main);
  f.backend->Run(*f.form);
  EXPECT_TRUE(IsWindow(application)) << "the application window outlives the forms it owns";
  EXPECT_FALSE(IsWindowVisible(main)) << "main window closed";
}

TEST(Owners, FreeTheirWindows) {
  Fixture f;
  TButton& button = f.Add<TButton>("Button", 8, 8, 100, 20);
  f.Create();
  const HWND main = f.Main();
  const HWND control = Fixture::Handle(button);
  const HWND application = f.backend->ApplicationHandle();
  // Freeing the form must destroy its window and its controls' windows at once.
  f.form.reset();
  EXPECT_FALSE(IsWindow(control)) << "control window after its form is freed";
  EXPECT_FALSE(IsWindow(main)) << "form window after the form is freed";
  EXPECT_TRUE(IsWindow(application)) << "application window while the back end lives";
  // The application window lasts as long as the back end does.
  f.backend.reset();
  EXPECT_FALSE(IsWindow(application)) << "application window after the back end is freed";
}

TEST(CreationFailures, NameTheWindowAndTheSystemError) {
  Fixture f;
  f.form->SetClientWidth(100);
  f.Create();
  // A child of a window that is gone cannot be created.
  TButton button;
  // A button that belongs to no form, made only to be created on a window that no longer exists.
  button.SetName("Orphan");
  const HWND main = f.Main();
  // The form's window is destroyed under the form, so CreateButton is given a handle that names no
  // window.
  SetWindowLongPtrW(main, GWLP_USERDATA, 0);
  DestroyWindow(main);
  std::string message;
  try {
    // The error message must name the kind and name of the control, the failing call and the
    // system's error code.
    f.form->Window()->CreateButton(button);
  } catch (const Error& e) {
    message = e.what();
  }
  EXPECT_TRUE(message.find("button \"Orphan\"") != std::string::npos) << "message: " + message;
  EXPECT_TRUE(message.find("CreateWindowEx") != std::string::npos) << "message: " + message;
  EXPECT_TRUE(message.find("(error 1400") != std::string::npos)
      << "message names the invalid window handle: " + message;
}

// ---- failures in OnCreate

// A form whose OnCreate fails.
class TFailingCreateForm : public TForm {
  // Declares StaticClass, which is defined below with the class's handler.
  GUI_DECLARE_CLASS()

 public:
  // Throws on every call, so each creation of this form runs into a failing OnCreate.
  void FormCreate(TObject*) { throw std::runtime_error("OnCreate failed"); }
};

// A form that, on its first activation, creates a TFailingCreateForm.
class TCreatingForm : public TForm {
  GUI_DECLARE_CLASS()

 public:
  void FormActivate(TObject*);
};

// Registers the class by name with TForm as its parent, and FormCreate by name, so a stored form
// can bind OnCreate to it.
const ClassInfo& TFailingCreateForm::StaticClass() {
  // Built on the first call and returned for every later one.
  static const ClassInfo info = ClassBuilder<TFailingCreateForm>("TFailingCreateForm", &TForm::StaticClass())
                                    .Method("FormCreate", &TFailingCreateForm::FormCreate)
                                    .Build();
  return info;
}

// Likewise for TCreatingForm, whose stored form binds OnActivate to FormActivate.
const ClassInfo& TCreatingForm::StaticClass() {
  static const ClassInfo info = ClassBuilder<TCreatingForm>("TCreatingForm", &TForm::StaticClass())
                                    .Method("FormActivate", &TCreatingForm::FormActivate)
                                    .Build();
  return info;
}

// Registered once, as a unit would at start-up: each form 200 x 100, with its handler.
void RegisterStoredForm(const char* class_name, const char* event, const char* handler) {
  using stream::StoredObject;
  using stream::Value;
  // The stored object's name is the class name minus its first letter: "FailingCreateForm" for
  // "TFailingCreateForm".
  StoredObject root{class_name, std::string(class_name).substr(1), {}, {}, 0};
  root.properties.push_back({"Caption", Value::Text(class_name), 0});
  root.properties.push_back({"ClientWidth", Value::Integer(200), 0});
  root.properties.push_back({"ClientHeight", Value::Integer(100), 0});
  // The event property names its handler by the name registered in StaticClass.
  root.properties.push_back({event, Value::Identifier(handler), 0});
  // Static, so each written stream stays alive for the rest of the program while the resource list
  // holds those bytes.
  static std::vector<std::vector<std::uint8_t>> streams;
  streams.push_back(stream::WriteStream(root));
  LazarusResources().Add(class_name, "FORMDATA", streams.back());
}

// What one run saw of the failures the back end showed.
struct CreateFailureRun {
  // Set by the factory, so the failure callback and the steps can reach the back end that Run
  // uses.
  Win32Backend* backend = nullptr;
  bool inside_activation = false;  // TCreatingForm's FormActivate is running
  bool went_on = false;            // the code after the failing CreateForm ran
  struct Shown {
    std::string message;
    bool inside_activation;
    bool main_window_showing;
  };
  // One entry for each failure the back end showed, with what was going on at that moment.
  std::vector<Shown> shown;
};
// FormActivate is a member bound by name and captures nothing, so it reaches the run through this
// global, which is set only while a run is in progress.
CreateFailureRun* g_run = nullptr;

void TCreatingForm::FormActivate(TObject*) {
  // After one form has been created, later activations do nothing, so only one failing form is
  // made.
  if (g_run->went_on) return;
  g_run->inside_activation = true;
  TFailingCreateForm* created = nullptr;
  // inside_activation is true around this call, so the callback can tell whether it showed the
  // failure during the activation.
  Application->CreateForm(created);
  g_run->inside_activation = false;
  // A non-null form means the code after the failing creation ran and got its form.
  g_run->went_on = created != nullptr;
}

// A failure in OnCreate is shown like any handler's, and the program goes on
// with the form. Inside an activation it is shown once the activation is over.
TEST(OnCreate, AFailureIsShownAndTheProgramGoesOn) {
  // The comma expression registers both stored forms once, however often the test body runs.
  static const bool registered = (RegisterStoredForm("TFailingCreateForm", "OnCreate", "FormCreate"),
                                  RegisterStoredForm("TCreatingForm", "OnActivate", "FormActivate"), true);
  (void)registered;
  struct Case {
    const char* name;
    void (*entry)();
  };
  const Case cases[] = {
      {"OnCreate of the main form, before Run",
       [] {
         Application->Initialize();
         TFailingCreateForm* form = nullptr;
         Application->CreateForm(form);
         // The program went on only if CreateForm returned the form and made it the main form.
         g_run->went_on = form != nullptr && Application->MainForm() == form;
         Application->Run();
       }},
      {"OnCreate of a form created inside the main form's activation",
       [] {
         Application->Initialize();
         TCreatingForm* form = nullptr;
         Application->CreateForm(form);
         Application->Run();
       }},
  };
  for (const Case& c : cases) {
    const std::string name = std::string(c.name) + ": ";
    CreateFailureRun run;
    // Points at this run's record for the whole RunApplication call; it is cleared afterwards.
    g_run = &run;
    // Two steps: the empty first one lets what the activation posted be handled first, and the
    // second closes the main window to end Run.
    Script script({[] {},  // what the activation posted comes after this step
                   [&] { PostMessageW(run.backend->MainWindow()->Handle(), WM_CLOSE, 0, 0); }});
    // No main window exists yet, so the guard, should it fire, ends the loop with a quit message.
    script.Start(nullptr);
    const int status = RunApplication(c.entry, [&run]() -> std::unique_ptr<Backend> {
      auto backend = std::make_unique<Win32Backend>([&run](const std::string& message) {
        // Records each shown failure with whether the activation was running and whether the main
        // window was visible at that moment.
        const HWND main = run.backend->MainWindow() ? run.backend->MainWindow()->Handle() : nullptr;
        run.shown.push_back({message, run.inside_activation, main != nullptr && IsWindowVisible(main) != FALSE});
      });
      run.backend = backend.get();
      return backend;
    });
    g_run = nullptr;
    EXPECT_EQ(status, 0) << name + "exit status";
    EXPECT_TRUE(run.went_on) << name + "the program went on after the failure";
    EXPECT_EQ(script.StepsRun(), static_cast<std::size_t>(2)) << name + "steps run before the window closed";
    // Exactly one failure must be shown, carrying the exception's own message.
    EXPECT_EQ(run.shown.size(), static_cast<std::size_t>(1)) << name + "failures shown";
    if (run.shown.empty()) continue;
    EXPECT_EQ(run.shown[0].message, std::string("OnCreate failed")) << name + "message";
    // In both cases the failure must be shown outside the activation, even when it happened inside
    // one.
    EXPECT_FALSE(run.shown[0].inside_activation) << name + "shown inside the activation";
    // Compares function pointers to pick out the second case, the only one with an activation.
    if (c.entry == cases[1].entry) {
      EXPECT_TRUE(run.shown[0].main_window_showing) << name + "shown while the window shows";
    }
  }
}

// Watches this thread's message boxes from a second thread, as a person
// would read them: records each one's caption and text, and answers it OK.
class MessageBoxWatcher {
 public:
  struct Seen {
    std::wstring caption;
    std::wstring text;
  };

  // Watches the constructing thread. The event is manual-reset and starts unset; setting it tells
  // the watcher thread to stop.
  MessageBoxWatcher() : watched_thread_(GetCurrentThreadId()) {
    stop_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    thread_ = CreateThread(nullptr, 0, &Watch, this, 0, nullptr);
  }
  // Joins the thread before closing the event it waits on.
  ~MessageBoxWatcher() {
    Stop();
    CloseHandle(stop_);
  }
  // Copying is deleted because the object holds the thread and event handles.
  MessageBoxWatcher(const MessageBoxWatcher&) = delete;
  MessageBoxWatcher& operator=(const MessageBoxWatcher&) = delete;

  // Ends the watching; what was seen, in order.
  const std::vector<Seen>& Stop() {
    // A second call finds thread_ null and only returns what was seen.
    if (thread_ != nullptr) {
      SetEvent(stop_);
      // Once the thread has ended, seen_ is no longer written, so the returned reference can be
      // read.
      WaitForSingleObject(thread_, INFINITE);
      CloseHandle(thread_);
      thread_ = nullptr;
    }
    return seen_;
  }

 private:
  static DWORD WINAPI Watch(void* parameter) {
    auto* self = static_cast<MessageBoxWatcher*>(parameter);
    // Looks through the watched thread's windows every 20 milliseconds until the stop event is
    // set.
    while (WaitForSingleObject(self->stop_, 20) == WAIT_TIMEOUT) {
      EnumThreadWindows(self->watched_thread_, &Look, reinterpret_cast<LPARAM>(self));
    }
    return 0;
  }

  // Records each visible window of the class compared below once and answers it; returning TRUE
  // keeps the enumeration going.
  static BOOL CALLBACK Look(HWND window, LPARAM parameter) {
    auto* self = reinterpret_cast<MessageBoxWatcher*>(parameter);
    wchar_t class_name[16] = {};
    GetClassNameW(window, class_name, 16);
    if (!IsWindowVisible(window) || std::wstring(class_name) != L"#32770") return TRUE;
    // A box already answered may still be visible on the next pass and must not be recorded twice.
    if (std::find(self->answered_.begin(), self->answered_.end(), window) != self->answered_.end()) return TRUE;
    self->answered_.push_back(window);
    constexpr int kMessageTextId = 0xFFFF;  // the static control that holds a message box's text
    self->seen_.push_back({TextOf(window), TextOf(GetDlgItem(window, kMessageTextId))});
    // Posted, so the watcher does not wait for the box's thread to handle it.
    PostMessageW(window, WM_COMMAND, IDOK, 0);
    return TRUE;
  }

  DWORD watched_thread_;
  HANDLE stop_ = nullptr;
  HANDLE thread_ = nullptr;
  // answered_ and seen_ are touched only by the watcher thread until Stop has joined it.
  std::vector<HWND> answered_;
  std::vector<Seen> seen_;
};

// Before the back end exists only standard error would hear of a failure,
// and a program started from the desktop has none: a message box says it.
TEST(StartUp, AFailureWithNoBackEndIsShownInAMessageBox) {
  struct Case {
    const char* name;
    bool take_the_window_class;  // registered here first, so the back end cannot register it
    std::string expected;
  };
  // In the first case Win32Backend's constructor cannot register its class; in the second the
  // factory itself throws.
  const Case cases[] = {
      {"the window class is taken", true, "Could not register the window class \"GuiApplicationWindow\""},
      {"the back end cannot start", false, "cannot open the display"},
  };
  for (const Case& c : cases) {
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    // Registering the class here first makes the back end's own registration fail.
    if (c.take_the_window_class) {
      WNDCLASSEXW taken{};
      taken.cbSize = sizeof taken;
      taken.lpfnWndProc = DefWindowProcW;
      taken.hInstance = instance;
      taken.lpszClassName = L"GuiApplicationWindow";
      EXPECT_TRUE(RegisterClassExW(&taken) != 0) << std::string(c.name) + ": the class taken first";
    }
    const BackendFactory factory =
        c.take_the_window_class
            ? BackendFactory([] { return std::make_unique<Win32Backend>(); })
            : BackendFactory([]() -> std::unique_ptr<Backend> { throw std::runtime_error("cannot open the display"); });
    // Static, so the captureless entry block can set it; reset for each case.
    static bool went_on;
    went_on = false;
    // Started before RunApplication, because the message box appears during that call on this
    // thread.
    MessageBoxWatcher watcher;
    const int status = RunApplication(
        [] {
          Application->SetTitle("Start-up test");
          Application->Initialize();
          went_on = true;
        },
        factory);
    // Stopped before the checks, so each box shown during the call has been seen.
    const std::vector<MessageBoxWatcher::Seen>& seen = watcher.Stop();
    // Unregistered, so later back ends in this program can register the class.
    if (c.take_the_window_class) UnregisterClassW(L"GuiApplicationWindow", instance);

    // Status 1 and went_on still false: the failure ended the start-up before the entry block's
    // last line.
    EXPECT_EQ(status, 1) << c.name;
    EXPECT_FALSE(went_on) << std::string(c.name) + ": the entry block went on after the failure";
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(1)) << std::string(c.name) + ": message boxes shown";
    if (seen.empty()) continue;
    // The box's caption is the title that was set before Initialize failed.
    EXPECT_EQ(seen[0].caption, std::wstring(L"Start-up test")) << std::string(c.name) + ": caption";
    const std::wstring expected(c.expected.begin(), c.expected.end());
    EXPECT_TRUE(seen[0].text.find(expected) != std::wstring::npos)
        << std::string(c.name) + ": text " + testing::PrintToString(seen[0].text);
  }
}

}  // namespace
