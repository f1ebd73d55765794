// What the core asks of the back end when it makes a form's window: the frame,
// the place, the tab cycle, as the in-memory back end records them.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gui/backends/headless/headless_backend.h"
#include "gui/core/controls.h"
#include "gui/core/error.h"
#include "gui/core/form.h"
#include "gui/core/screen_place.h"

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
    const auto& shown = window.Control("Memo");
    EXPECT_EQ(shown.text, "one\r\ntwo");
    EXPECT_FALSE(shown.scroll_bars.horizontal);  // WordWrap is on by default
    EXPECT_TRUE(shown.scroll_bars.vertical);
    // The focus starts where the tab cycle does, once the window is first active.
    struct : gui::ApplicationEvents {
      [[noreturn]] void SessionEnded() noexcept override { std::abort(); }
    } application;
    backend->Run(*form.Window(), application);
    EXPECT_EQ(screen.windows[0].first_focus, "Button");
  }
}

}  // namespace

namespace {

// A layout stored at 96 pixels per inch keeps its proportions on any screen:
// the client area and every control scaled, the window centred at its scaled size.
TEST(FormWindow, ScalesTheStoredLayoutForTheScreensPixelsPerInch) {
  struct Case {
    int pixels_per_inch;
    gui::Size client;
    gui::Bounds button, label;
  };
  const Case cases[] = {
      {96, {450, 300}, {8, 8, 432, 20}, {8, 284, 436, 16}},
      {120, {563, 375}, {10, 10, 540, 25}, {10, 355, 545, 20}},
      {144, {675, 450}, {12, 12, 648, 30}, {12, 426, 654, 24}},
      {192, {900, 600}, {16, 16, 864, 40}, {16, 568, 872, 32}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.pixels_per_inch) + " pixels per inch");
    gui::headless::Screen screen;
    screen.pixels_per_inch = c.pixels_per_inch;
    auto backend = gui::headless::MakeBackendFactory(screen)();
    gui::TForm form;
    form.SetClientWidth(450);
    form.SetClientHeight(300);
    form.SetPosition(gui::TPosition::poScreenCenter);
    auto& button = form.InsertComponent(std::make_unique<gui::TButton>());
    button.SetName("Button");
    button.SetLeft(8), button.SetTop(8), button.SetWidth(432), button.SetHeight(20);
    auto& label = form.InsertComponent(std::make_unique<gui::TLabel>());
    label.SetName("Label");
    label.SetLeft(8), label.SetTop(284), label.SetWidth(436), label.SetHeight(16);
    form.CreateWindowAndControls(*backend);

    const gui::headless::WindowState& window = screen.windows.at(0);
    EXPECT_EQ((gui::Size{window.client_width, window.client_height}), c.client);
    EXPECT_EQ(window.left, (kScreenWidth - c.client.width) / 2);
    EXPECT_EQ(window.top, (kScreenHeight - c.client.height) / 2);
    EXPECT_EQ(window.Control("Button").bounds, c.button);
    EXPECT_EQ(window.Control("Label").bounds, c.label);
    // The core keeps the stored pixels; what it sends later is scaled too.
    EXPECT_EQ(button.Width(), 432);
    button.SetTop(16);
    EXPECT_EQ(window.Control("Button").bounds.top, gui::ScaledToScreen(16, c.pixels_per_inch));
    form.SetClientHeight(200);
    EXPECT_EQ(window.client_height, gui::ScaledToScreen(200, c.pixels_per_inch));
    EXPECT_EQ(window.left, (kScreenWidth - c.client.width) / 2) << "the window stays where it is";
  }
}

}  // namespace

namespace {

// A back end whose controls take a text and a place and nothing more.
struct PlainPeer final : gui::ControlPeer {
  void SetText(const std::string&) override {}
  void SetBounds(const gui::Bounds&) override {}
};
struct PlainWindow final : gui::FormPeer {
  void SetText(const std::string&) override {}
  void SetBounds(const gui::Bounds&) override {}
  gui::Size FrameSize() const override { return {}; }
  gui::Size FrameThickness() const override { return {}; }
  int PixelsPerInch() const override { return 96; }
  gui::Bounds WorkArea() const override { return {0, 0, 1024, 768}; }
  void SetLayoutPixelsPerInch(int) override {}
  std::unique_ptr<gui::ControlPeer> CreateControl(const gui::ControlDescription&, gui::ControlEvents&) override {
    return std::make_unique<PlainPeer>();
  }
  void ArrangeControls(const gui::ControlArrangement&) override {}
  void FocusControl(std::optional<std::size_t>) override {}
  void SetVisible(bool) override {}
  void Close() override {}
};

TEST(FormWindow, RefusesByNameAPeerThatCannotDoWhatItsControlNeeds) {
  struct PlainBackend final : gui::Backend {
    void SetApplicationTitle(const std::string&) override {}
    void SetApplicationIcon(const gui::Bitmap*) override {}
    gui::Size ScreenSize() const override { return {1024, 768}; }
    int ScreenPixelsPerInch() const override { return 96; }
    std::unique_ptr<gui::FormPeer> CreateForm(const gui::FormDescription&, gui::FormEvents&) override {
      return std::make_unique<PlainWindow>();
    }
    void Run(gui::FormPeer&, gui::ApplicationEvents&) override {}
    void ShowError(const std::string&) noexcept override {}
  } backend;
  gui::TForm form;
  form.InsertComponent(std::make_unique<gui::TButton>()).SetName("Button");  // needs nothing more
  form.InsertComponent(std::make_unique<gui::TMemo>()).SetName("mLogger");
  try {
    form.CreateWindowAndControls(backend);
    ADD_FAILURE() << "a memo whose peer takes no appended text was made";
  } catch (const gui::Error& e) {
    EXPECT_EQ(std::string(e.what()), "control 'mLogger': the back end's native control takes no appended text");
  }
}

}  // namespace
