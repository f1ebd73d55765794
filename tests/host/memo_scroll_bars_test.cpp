// The scroll bars a memo shows from its ScrollBars and WordWrap.
#include <gtest/gtest.h>

#include "gui/core/memo_scroll_bars.h"

namespace {

using enum gui::TScrollStyle;

// Each Auto style must give the same bars as its fixed counterpart. With word wrap, every listed
// style loses its horizontal bar and keeps its vertical one.
TEST(MemoScrollBars, FollowTheStyleAndWrappingDropsTheHorizontalBar) {
  struct Case {
    gui::TScrollStyle style;
    bool horizontal;  // without word wrap
    bool vertical;
  };
  const Case cases[] = {
      {ssNone, false, false},          {ssHorizontal, true, false},   {ssVertical, false, true}, {ssBoth, true, true},
      {ssAutoHorizontal, true, false}, {ssAutoVertical, false, true}, {ssAutoBoth, true, true},
  };
  for (const Case& c : cases) {
    // The style is traced as an int, since the enum has no text form here.
    SCOPED_TRACE(static_cast<int>(c.style));
    const gui::MemoScrollBars unwrapped = gui::ScrollBarsOf(c.style, false);
    EXPECT_EQ(unwrapped.horizontal, c.horizontal);
    EXPECT_EQ(unwrapped.vertical, c.vertical);
    const gui::MemoScrollBars wrapped = gui::ScrollBarsOf(c.style, true);
    EXPECT_FALSE(wrapped.horizontal);
    EXPECT_EQ(wrapped.vertical, c.vertical);
  }
}

}  // namespace
