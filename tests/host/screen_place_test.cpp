// Where a centred window goes, from the screen's size and the window's outer
// size; stored pixels scaled for the screen's pixels per inch.
#include <gtest/gtest.h>

#include <type_traits>

#include "gui/core/error.h"
#include "gui/core/screen_place.h"

namespace {

TEST(CentredOn, SharesTheSpareRoomEquallyOnBothSides) {
  struct Case {
    const char* name;
    gui::Size screen, frame;
    gui::Point expected;
  };
  const Case cases[] = {
      {"the main window on the test screen", {1024, 768}, {450, 300}, {287, 234}},
      {"a framed window", {1920, 1080}, {466, 339}, {727, 370}},
      {"an odd spare pixel goes right and below", {1025, 769}, {450, 300}, {287, 234}},
      {"as large as the screen", {800, 600}, {800, 600}, {0, 0}},
      {"larger than the screen overhangs both sides", {800, 600}, {1000, 700}, {-100, -50}},
      {"an odd overhang rounds towards the screen's corner", {801, 601}, {1000, 700}, {-99, -49}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const gui::Point at = gui::CentredOn(c.screen, c.frame);
    EXPECT_EQ(at.left, c.expected.left);
    EXPECT_EQ(at.top, c.expected.top);
  }
}

}  // namespace

namespace {

TEST(ScaledToScreen, MultipliesByTheScreensPixelsPerInchOver96RoundingAsMulDiv) {
  struct Case {
    int value, pixels_per_inch, expected;
  };
  const Case cases[] = {
      {450, 96, 450},  {300, 96, 300},  {-7, 96, -7},        {0, 144, 0}, {450, 120, 563},  // 562.5 rounds up
      {300, 120, 375}, {8, 120, 10},    {247, 120, 309},                                    // 308.75
      {450, 144, 675}, {247, 144, 371}, {1, 144, 2},                                        // 1.5 rounds up
      {-1, 144, -2},  // -1.5 rounds away from zero
      {-3, 120, -4},  // -3.75
      {436, 192, 872}, {16, 192, 32},   {32767, 192, 65534}, {1, 72, 1},  {3, 72, 2},
      {2, 72, 2},  // 0.75, 2.25, 1.5
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.value) + " at " + std::to_string(c.pixels_per_inch));
    EXPECT_EQ(gui::ScaledToScreen(c.value, c.pixels_per_inch), c.expected);
  }
  EXPECT_EQ(gui::ScaledToScreen(gui::Bounds{8, 284, 436, 16}, 144), (gui::Bounds{12, 426, 654, 24}));
  EXPECT_EQ(gui::ScaledToScreen(gui::Size{450, 300}, 192), (gui::Size{900, 600}));
}

TEST(ScaledToScreen, TakesAScreenWithNoPixelsPerInchAs96AndRefusesSizesPastAnInt) {
  EXPECT_EQ(gui::ScaledToScreen(450, 0), 450);
  EXPECT_EQ(gui::ScaledToScreen(-8, -96), -8);
  for (const int value : {2000000000, -2000000000}) {
    SCOPED_TRACE(value);
    try {
      gui::ScaledToScreen(value, 192);
      ADD_FAILURE() << "scaled";
    } catch (const gui::Error& e) {
      EXPECT_STREQ(e.what(), "stored size: too large for a screen of this many pixels per inch");
    }
  }
}

TEST(FittingPixelsPerInch, IsTheScreensWhereTheWindowFitsElseTheLargestThatFits) {
  struct Case {
    const char* name;
    gui::Size frame_extra, area;
    int pixels_per_inch, expected;
  };
  // The main window: a client of 450 x 300 stored pixels.
  const Case cases[] = {
      {"fits at 96", {16, 39}, {1024, 738}, 96, 96},
      {"fits at 192", {16, 39}, {1920, 1050}, 192, 192},
      {"exactly fits", {16, 39}, {916, 639}, 192, 192},
      {"one pixel short", {16, 39}, {915, 639}, 192, 191},
      // 800 x 570 at 192: the height decides, (570 - 58) * 96 / 300 = 163.84.
      {"800 x 600 with a taskbar, at 192", {28, 58}, {800, 570}, 192, 163},
      {"nothing fits", {900, 700}, {800, 600}, 144, 1},
      {"no resolution reported", {0, 0}, {1024, 768}, 0, 96},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int got = gui::FittingPixelsPerInch({450, 300}, c.frame_extra, c.area, c.pixels_per_inch);
    EXPECT_EQ(got, c.expected);
    if (got > 1 && got < c.pixels_per_inch) {
      // The largest: one more would not fit.
      const gui::Size bigger = gui::ScaledToScreen(gui::Size{450, 300}, got + 1);
      EXPECT_TRUE(bigger.width + c.frame_extra.width > c.area.width ||
                  bigger.height + c.frame_extra.height > c.area.height);
    }
  }
}

TEST(MovedInside, MovesTheLeastThatBringsTheWindowInside) {
  const gui::Bounds area{0, 0, 800, 570};
  struct Case {
    gui::Point place;
    gui::Size frame;
    gui::Point expected;
  };
  const Case cases[] = {
      {{10, 10}, {400, 300}, {10, 10}},      // inside: stays
      {{-50, 20}, {400, 300}, {0, 20}},      // off the left
      {{600, 400}, {400, 300}, {400, 270}},  // off the right and the bottom
      {{100, 100}, {900, 700}, {0, 0}},      // larger than the area: its top left corner in it
      {{-30, -40}, {800, 570}, {0, 0}},      // exactly the area
  };
  for (const Case& c : cases) {
    const gui::Point got = gui::MovedInside(area, c.place, c.frame);
    EXPECT_EQ(got, c.expected) << c.place.left << "," << c.place.top;
    EXPECT_EQ(gui::Inside(area, c.place, c.frame), c.place == c.expected) << c.place.left << "," << c.place.top;
  }
}

// The stored layout is made for a 12-pixel em at 96: a taller message font
// grows it as a dialog's units grow, a shorter one never shrinks it.
TEST(TextPixelsPerInch, GrowsTheLayoutInTheRatioOfATallerFontToTheDesignFont) {
  struct Case {
    const char* name;
    int pixels_per_inch, font_height, expected;
  };
  const Case cases[] = {
      {"Windows' own font at 96", 96, 12, 96},
      {"Wine's own font at 96", 96, 11, 96},
      {"Wine's own font at 144 (16.5 rounded up)", 144, 17, 144},
      {"Windows' own font at 144", 144, 18, 144},
      {"a 16-pixel font at 96", 96, 16, 128},
      {"the same font at 144", 144, 24, 192},
      {"a 20-pixel font at 120", 120, 20, 160},
      {"one pixel taller at 96 (13/12 of 96)", 96, 13, 104},
      {"no resolution reported", 0, 12, 96},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(gui::TextPixelsPerInch(gui::ScreenDpi{c.pixels_per_inch}, c.font_height).value, c.expected);
  }
}

// The screen's, the text's and the layout's pixels per inch are kinds apart:
// one given for another does not compile.
static_assert(std::is_invocable_v<decltype(&gui::FontPixelsPerInch), gui::LayoutDpi, gui::ScreenDpi, gui::TextDpi>);
static_assert(!std::is_invocable_v<decltype(&gui::FontPixelsPerInch), gui::ScreenDpi, gui::LayoutDpi, gui::TextDpi>);
static_assert(!std::is_invocable_v<decltype(&gui::FontPixelsPerInch), gui::LayoutDpi, gui::TextDpi, gui::ScreenDpi>);
static_assert(!std::is_invocable_v<decltype(&gui::FontPixelsPerInch), int, int, int>);
static_assert(!std::is_invocable_v<decltype(&gui::TextPixelsPerInch), int, gui::ScreenDpi>);

// The controls' font follows the screen, scaled down only as far as the
// layout was scaled down below what the text asked for.
TEST(FontPixelsPerInch, IsTheScreensUnlessTheLayoutWasFittedBelowTheText) {
  struct Case {
    const char* name;
    int layout, pixels_per_inch, text, expected;
  };
  const Case cases[] = {
      {"the design font, the screen's layout", 144, 144, 144, 144},
      {"a taller font, its whole layout", 128, 96, 128, 96},
      {"the design font, fitted to a small screen", 170, 192, 192, 170},
      {"a taller font, fitted to half its layout", 64, 96, 128, 48},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(gui::FontPixelsPerInch(gui::LayoutDpi{c.layout}, gui::ScreenDpi{c.pixels_per_inch}, gui::TextDpi{c.text}),
              c.expected);
  }
}

}  // namespace
