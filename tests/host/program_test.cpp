// The whole program, start to close, on the in-memory back end with a
// scripted person.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "app/program.h"
#include "app/unit1/unit1.h"
#include "gui/backends/headless/headless_backend.h"
#include "gui/core/application.h"
#include "gui/core/screen_place.h"

namespace {

using gui::headless::Key;
using gui::headless::Person;
using gui::headless::Screen;
using gui::headless::WindowState;

const std::vector<std::string> kBanner = {"Windows 64 application test / No.1",
                                          "Written by the Win64 application test authors", ""};

struct RunResult {
  int status;
  Screen screen;
};

RunResult RunProgram(std::vector<std::function<void(Person&)>> script,
                     std::function<void(std::string_view)> before_append = nullptr) {
  RunResult result{0, {}};
  result.screen.script = std::move(script);
  result.screen.before_append = std::move(before_append);
  result.status = gui::RunApplication(ProgramEntry, gui::headless::MakeBackendFactory(result.screen));
  return result;
}

// The memo's lines as the native control holds them.
std::vector<std::string> ShownLines(const WindowState& window) {
  const std::string& text = window.Control("mLogger").text;
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t at; (at = text.find("\r\n", start)) != std::string::npos; start = at + 2) {
    lines.push_back(text.substr(start, at - start));
  }
  lines.push_back(text.substr(start));
  return lines;
}

std::vector<std::string> WithBanner(std::vector<std::string> lines) {
  lines.insert(lines.begin(), kBanner.begin(), kBanner.end());
  return lines;
}

auto Press(Key key) {
  return [key](Person& person) { person.Press(key); };
}
auto Close() {
  return [](Person& person) { person.Close(); };
}

TEST(Program, ShowsTheMainWindowAsStoredAndExitsWithZeroWhenClosed) {
  WindowState at_first_show;
  auto result = RunProgram({[&](Person& person) { at_first_show = person.Window(); }, Close()});
  ASSERT_EQ(result.status, 0);
  const Screen& screen = result.screen;
  EXPECT_TRUE(screen.errors.empty());
  EXPECT_EQ(screen.application_title, "WIN64_TEST");
  // The program registers no "MAINICON": its taskbar entry shows the system's
  // icon, and only the window carries the robot.
  EXPECT_EQ(screen.application_icon, "default");
  // The title is there before any window.
  ASSERT_GE(screen.events.size(), 2u);
  EXPECT_EQ(screen.events[0], "title WIN64_TEST");
  EXPECT_EQ(screen.events[1], "window Win64 application test");

  ASSERT_EQ(screen.windows.size(), 1u);
  const WindowState& window = screen.windows[0];
  EXPECT_EQ(window.caption, "Win64 application test");
  EXPECT_EQ(window.client_width, 450);
  EXPECT_EQ(window.client_height, 300);
  EXPECT_EQ(window.left, (gui::headless::kScreenWidth - 450) / 2);
  EXPECT_EQ(window.top, (gui::headless::kScreenHeight - 300) / 2);
  EXPECT_TRUE(window.frame.caption);
  EXPECT_FALSE(window.frame.sizeable);
  EXPECT_TRUE(window.frame.system_menu);
  EXPECT_TRUE(window.frame.minimize_box);
  EXPECT_FALSE(window.frame.maximize_box);
  EXPECT_EQ(window.icon_width, 128);
  EXPECT_EQ(window.icon_height, 128);
  EXPECT_TRUE(window.closed);

  struct Expected {
    const char* kind;
    const char* name;
    int left, top, width, height;
  };
  const Expected expected[] = {{"label", "LabelCopyright", 8, 284, 436, 16},
                               {"button", "BtnTest", 8, 8, 432, 20},
                               {"memo", "mLogger", 8, 32, 432, 247}};
  ASSERT_EQ(window.controls.size(), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    const auto& control = window.controls[i];
    SCOPED_TRACE(expected[i].name);
    EXPECT_EQ(control.kind.name, expected[i].kind);
    EXPECT_EQ(control.name, expected[i].name);
    EXPECT_EQ(control.bounds, (gui::Bounds{expected[i].left, expected[i].top, expected[i].width, expected[i].height}));
  }
  EXPECT_EQ(window.Control("BtnTest").text, "TEST THIS");
  EXPECT_EQ(window.Control("LabelCopyright").text.size(), 51u);
  const auto& memo = window.Control("mLogger");
  EXPECT_TRUE(memo.Get<bool>(gui::kReadOnly));
  EXPECT_FALSE(memo.Get<bool>(gui::kWordWrap));
  EXPECT_TRUE(memo.Get<bool>(gui::kHorizontalScrollBar));
  EXPECT_TRUE(memo.Get<bool>(gui::kVerticalScrollBar));
  // The button starts the group of tab stops, so that a screen reader does
  // not name the log after the notice created before them.
  EXPECT_TRUE(window.Control("BtnTest").group_start);
  EXPECT_FALSE(memo.group_start);
  EXPECT_FALSE(window.Control("LabelCopyright").tab_stop);

  // Tab visits the button and the log, never the label; the button has the focus first.
  EXPECT_EQ(window.tab_cycle, (std::vector<std::string>{"BtnTest", "mLogger"}));
  // The notice comes last in the window's order: a screen reader names the
  // log after no text before it.
  EXPECT_EQ(window.order, (std::vector<std::string>{"BtnTest", "mLogger", "LabelCopyright"}));
  EXPECT_EQ(window.first_focus, "BtnTest");
  EXPECT_EQ(at_first_show.focus, "BtnTest");
  EXPECT_TRUE(at_first_show.active);
  // The window is freed with the application.
  EXPECT_EQ(screen.events.back(), "destroy window");
}

TEST(Program, WritesTheBannerOnceWhateverTheActivations) {
  std::vector<std::vector<std::string>> seen;
  auto record = [&](Person& person) { seen.push_back(ShownLines(person.Window())); };
  auto switch_back = [](Person& person) { person.SwitchBack(); };
  auto result = RunProgram({record, [](Person& person) { person.SwitchAway(); }, switch_back, record,
                            [](Person& person) { person.Minimize(); }, [](Person& person) { person.Restore(); }, record,
                            switch_back, switch_back, record, Close()});
  ASSERT_EQ(result.status, 0);
  ASSERT_EQ(seen.size(), 4u);
  for (const auto& lines : seen) EXPECT_EQ(lines, kBanner);
  // Five activations reported in all, two of them repeats of an activation
  // already under way; one banner.
  EXPECT_EQ(std::count(result.screen.events.begin(), result.screen.events.end(), "activate"), 5);
}

// The keys as the core decides them: Tab and Shift+Tab go round the tab
// stops from any control, Enter presses the focused button and does nothing
// in the log, Space presses only the button, Escape does nothing; and the
// focus comes back to where it was after the window was away.
TEST(Program, KeysMoveAndPressAsTheFormDecidesAndTheFocusComesBack) {
  std::vector<std::string> focus;
  auto see_focus = [&](Person& person) { focus.push_back(person.Window().focus); };
  std::vector<std::string> lines;
  auto result = RunProgram({see_focus,
                            Press(Key::Tab),
                            see_focus,
                            Press(Key::Enter),
                            Press(Key::Space),
                            Press(Key::Escape),
                            [](Person& person) { person.SwitchAway(); },
                            [](Person& person) { person.SwitchBack(); },
                            see_focus,
                            Press(Key::Tab),
                            see_focus,
                            Press(Key::Enter),
                            Press(Key::ShiftTab),
                            see_focus,
                            Press(Key::ShiftTab),
                            see_focus,
                            [](Person& person) { person.Minimize(); },
                            [](Person& person) { person.Restore(); },
                            see_focus,
                            [&](Person& person) { lines = ShownLines(person.Window()); },
                            Close()});
  ASSERT_EQ(result.status, 0);
  EXPECT_EQ(focus,
            (std::vector<std::string>{"BtnTest", "mLogger", "mLogger", "BtnTest", "mLogger", "BtnTest", "BtnTest"}));
  // One press in all: Enter on the button; nothing from the log or Escape.
  ASSERT_EQ(lines.size(), kBanner.size() + 1);
  EXPECT_EQ(lines.back().rfind("TEST completed at ", 0), 0u) << lines.back();
}

TEST(Program, EachPressAppendsTheTickCountAfterTheBanner) {
  // Mouse, Space and Enter press the button alike; identical ticks give identical lines.
  std::uint32_t tick = 0;
  gui::headless::ScopedTickCount clock([&] { return tick; });
  auto at = [&](std::uint32_t value) { return [&tick, value](Person&) { tick = value; }; };
  std::vector<std::string> lines;
  RunProgram({at(0), [](Person& person) { person.Click("BtnTest"); }, at(1), Press(Key::Space), at(2147483647u),
              Press(Key::Enter), at(2147483648u), Press(Key::Space), at(4294967295u), Press(Key::Space),
              Press(Key::Space), at(5), Press(Key::Space),  // after the counter wrapped
              [&](Person& person) { lines = ShownLines(person.Window()); }, Close()});
  EXPECT_EQ(lines, WithBanner({"TEST completed at 0", "TEST completed at 1", "TEST completed at 2147483647",
                               "TEST completed at 2147483648", "TEST completed at 4294967295",
                               "TEST completed at 4294967295", "TEST completed at 5"}));
}

TEST(Program, ManyPressesKeepEveryLineInOrder) {
  constexpr std::uint32_t kPresses = 20000;
  std::uint32_t tick = 1000;
  gui::headless::ScopedTickCount clock([&] { return tick++; });
  std::vector<std::string> lines;
  std::vector<std::string> model;  // what mLogger.Lines reads back
  std::vector<std::function<void(Person&)>> script(kPresses, Press(Key::Space));
  script.push_back([&](Person& person) {
    lines = ShownLines(person.Window());
    const gui::TStrings& memo_lines = FormMain->mLogger->Lines();
    for (std::size_t i = 0; i < memo_lines.Count(); ++i) model.emplace_back(memo_lines[i]);
  });
  script.push_back(Close());
  RunProgram(std::move(script));
  ASSERT_EQ(lines.size(), kPresses + 3);
  EXPECT_EQ(model, lines);
  for (std::uint32_t i = 0; i < kPresses; ++i) {
    ASSERT_EQ(lines[i + 3], "TEST completed at " + std::to_string(1000 + i));
  }
}

// Whatever a handler throws, a library error or anything else, is shown and
// the program goes on.
TEST(Program, AFailedPressIsShownAndTheProgramGoesOn) {
  struct Case {
    const char* name;
    void (*fail)();
    const char* shown;
  };
  const Case cases[] = {
      {"out of memory", [] { throw std::bad_alloc(); }, "std::bad_alloc"},
      {"not a std::exception", [] { throw 42; }, "an unknown failure"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bool fail = false;
    gui::headless::ScopedTickCount clock([&]() -> std::uint32_t {
      if (fail) c.fail();
      return 42;
    });
    std::vector<std::string> lines;
    auto result =
        RunProgram({Press(Key::Space), [&](Person&) { fail = true; }, Press(Key::Space), [&](Person&) { fail = false; },
                    Press(Key::Space), [&](Person& person) { lines = ShownLines(person.Window()); }, Close()});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.screen.errors, std::vector<std::string>{c.shown});
    EXPECT_EQ(lines, WithBanner({"TEST completed at 42", "TEST completed at 42"}));
  }
}

TEST(Program, ABannerThatFailsPartWayIsNotWrittenAgain) {
  // The log refuses its second line once, as when memory runs out.
  int appends = 0;
  auto fail_second = [&](std::string_view) {
    if (++appends == 2) throw std::runtime_error("out of memory for the log");
  };
  gui::headless::ScopedTickCount clock([] { return 7u; });
  std::vector<std::string> lines;
  auto result = RunProgram({[](Person& person) { person.SwitchAway(); }, [](Person& person) { person.SwitchBack(); },
                            Press(Key::Space), [&](Person& person) { lines = ShownLines(person.Window()); }, Close()},
                           fail_second);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.screen.errors, std::vector<std::string>{"out of memory for the log"});
  EXPECT_EQ(lines, (std::vector<std::string>{kBanner[0], "TEST completed at 7"}));
}

}  // namespace

namespace {

// What the in-memory screen saw, printed as the process ends: the death test
// below reads it from the ended process's standard error.
gui::headless::Screen* screen_at_exit = nullptr;

void PrintEventsAtExit() {
  std::string line = "events:";
  for (const std::string& event : screen_at_exit->events) line += " [" + event + "]";
  std::fputs((line + "\n").c_str(), stderr);
}

void RunUntilLogOff() {
  static gui::headless::Screen screen;
  screen_at_exit = &screen;
  std::atexit(PrintEventsAtExit);
  screen.script = {Press(Key::Space), [](Person& person) { person.LogOff(); }, Press(Key::Space), Close()};
  gui::RunApplication(ProgramEntry, gui::headless::MakeBackendFactory(screen));
  std::fputs("RunApplication returned\n", stderr);
  std::exit(3);
}

// The session ends while the program runs: it closes as when its window is
// closed (the window freed with the application) and the process ends with
// status 0 there and then, whatever was still to come.
TEST(ProgramDeathTest, ALogOffClosesTheProgramAndEndsTheProcessWithZero) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(RunUntilLogOff(), testing::ExitedWithCode(0),
              "events: .*\\[activate\\] \\[log off\\] \\[destroy window\\]\n");
}

// The layout a screen change leaves: the window's client size and every
// control's bounds, for comparing one screen with another.
struct Layout {
  int pixels_per_inch, client_width, client_height;
  std::vector<gui::Bounds> controls;
  friend bool operator==(const Layout&, const Layout&) = default;
};
Layout LayoutOf(const WindowState& window) {
  Layout layout{window.layout_pixels_per_inch, window.client_width, window.client_height, {}};
  for (const auto& control : window.controls) layout.controls.push_back(control.bounds);
  return layout;
}

// Moved between screens of 96, 144 and 120 pixels per inch and back, the
// window is laid out from its stored layout each time, at the place the
// window system suggests; the log, the focus and the order stay.
TEST(Program, AScreenChangeLaysTheWindowOutFromItsStoredLayout) {
  const gui::Bounds whole{0, 0, gui::headless::kScreenWidth, gui::headless::kScreenHeight};
  std::vector<Layout> seen;
  auto look = [&](Person& person) { seen.push_back(LayoutOf(person.Window())); };
  // Suggested as Windows does: the window scaled to the new screen (no frame here).
  auto move_to = [&](int pixels_per_inch, int left, int top) {
    const gui::Size size = gui::ScaledToScreen(gui::Size{450, 300}, pixels_per_inch);
    return [=](Person& person) { person.MoveToScreen(pixels_per_inch, whole, {left, top, size.width, size.height}); };
  };
  WindowState after;
  std::vector<std::string> lines_before;
  auto result = RunProgram({Press(Key::Space), Press(Key::Tab),
                            [&](Person& person) { lines_before = ShownLines(person.Window()); }, look,
                            move_to(144, 10, 20), look, move_to(120, 30, 40), look, move_to(96, 50, 60), look,
                            [&](Person& person) { after = person.Window(); }, Close()});
  ASSERT_EQ(result.status, 0);
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[0], (Layout{96, 450, 300, {{8, 284, 436, 16}, {8, 8, 432, 20}, {8, 32, 432, 247}}}));
  EXPECT_EQ(seen[1], (Layout{144, 675, 450, {{12, 426, 654, 24}, {12, 12, 648, 30}, {12, 48, 648, 371}}}));
  EXPECT_EQ(seen[2], (Layout{120, 563, 375, {{10, 355, 545, 20}, {10, 10, 540, 25}, {10, 40, 540, 309}}}));
  EXPECT_EQ(seen[3], seen[0]) << "back at 96, exactly the stored layout";
  EXPECT_EQ(after.left, 50);
  EXPECT_EQ(after.top, 60);
  EXPECT_EQ(ShownLines(after), lines_before);
  EXPECT_EQ(after.focus, "mLogger");
  EXPECT_EQ(after.order, (std::vector<std::string>{"BtnTest", "mLogger", "LabelCopyright"}));
  EXPECT_TRUE(result.screen.errors.empty());
}

// On a screen too small for the scaled window (800 x 600 at 192 pixels per
// inch, with a 30-pixel taskbar), the window is laid out at the largest
// resolution that fits, and it and every control lie inside the work area.
// Moved there, it takes the bounds the window system suggests, and the
// controls are fitted to the client area those leave.
TEST(Program, AScreenTooSmallGetsTheLargestLayoutThatFitsCentredInItsWorkArea) {
  for (const bool at_start : {true, false}) {
    SCOPED_TRACE(at_start ? "at start-up" : "moved there");
    const gui::Bounds small{0, 0, 800, 570};
    RunResult result{0, {}};
    result.screen.pixels_per_inch = at_start ? 192 : 96;
    if (at_start) result.screen.work_area = small;
    WindowState window;
    result.screen.script = {[&](Person& person) {
                              if (!at_start) person.MoveToScreen(192, small, small);
                            },
                            [&](Person& person) { window = person.Window(); }, Close()};
    result.status = gui::RunApplication(ProgramEntry, gui::headless::MakeBackendFactory(result.screen));
    ASSERT_EQ(result.status, 0);
    // 800 * 96 / 450 = 170.7: the width decides.
    EXPECT_EQ(window.layout_pixels_per_inch, 170);
    EXPECT_EQ(window.client_width, at_start ? 797 : 800);
    EXPECT_EQ(window.client_height, at_start ? 531 : 570);
    EXPECT_TRUE(gui::Inside(small, {window.left, window.top}, {window.client_width, window.client_height}));
    if (at_start) {
      EXPECT_EQ(window.left, (800 - 797) / 2);
      EXPECT_EQ(window.top, (570 - 531) / 2);
    }
    for (const auto& control : window.controls) {
      SCOPED_TRACE(control.name);
      EXPECT_TRUE(gui::Inside({0, 0, window.client_width, window.client_height},
                              {control.bounds.left, control.bounds.top},
                              {control.bounds.width, control.bounds.height}));
    }
  }
}

}  // namespace
