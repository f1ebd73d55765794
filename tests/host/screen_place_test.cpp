// Where a centred window goes, from the screen's size and the window's outer size.
#include <gtest/gtest.h>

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
