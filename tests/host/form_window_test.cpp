// What the core asks of the back end when it makes a form's window: the frame,
// the place, the tab cycle, as the in-memory back end records them.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "gui/backends/headless/headless_backend.h"
#include "gui/core/controls.h"
#include "gui/core/form.h"

namespace {

using gui::headless::kScreenHeight;
using gui::headless::kScreenWidth;

TEST(FormWindow, PlacedByPositionWithTheFrameAndTabCycleTheCoreDecided) {
  struct Case {
    const char* name;
    gui::TPosition position;
    int left, top;
  };
  const Case cases[] = {
      {"designed place", gui::TPosition::poDesigned, 37, 53},
      {"centred on the screen", gui::TPosition::poScreenCenter, (kScreenWidth - 320) / 2, (kScreenHeight - 240) / 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gui::headless::Screen screen;
    auto backend = gui::headless::MakeBackendFactory(screen)();
    gui::TForm form;
    form.SetLeft(37);
    form.SetTop(53);
    form.SetClientWidth(320);
    form.SetClientHeight(240);
    form.SetPosition(c.position);
    form.SetBorderStyle(gui::TFormBorderStyle::bsSizeToolWin);
    auto& memo = form.InsertComponent(std::make_unique<gui::TMemo>());
    memo.SetName("Memo");
    memo.SetScrollBars(gui::TScrollStyle::ssBoth);
    memo.SetTabOrder(1);
    memo.Lines().Add("one");
    memo.Lines().Add("two");
    auto& button = form.InsertComponent(std::make_unique<gui::TButton>());
    button.SetName("Button");
    form.CreateWindowAndControls(*backend);

    ASSERT_EQ(screen.windows.size(), 1u);
    const gui::headless::WindowState& window = screen.windows[0];
    EXPECT_EQ(window.left, c.left);
    EXPECT_EQ(window.top, c.top);
    EXPECT_EQ(window.client_width, 320);
    EXPECT_EQ(window.client_height, 240);
    EXPECT_TRUE(window.frame == form.Frame());
    EXPECT_EQ(window.tab_cycle, (std::vector<std::string>{"Button", "Memo"}));
    EXPECT_EQ(window.first_focus, "Button");
    const auto& shown = window.Control("Memo");
    EXPECT_EQ(shown.text, "one\r\ntwo");
    EXPECT_FALSE(shown.scroll_bars.horizontal);  // WordWrap is on by default
    EXPECT_TRUE(shown.scroll_bars.vertical);
  }
}

}  // namespace
