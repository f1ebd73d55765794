/*
 * Maps a memo's scroll style and its word wrap to the bars it shows.
 */
#include "gui/core/memo_scroll_bars.h"

namespace gui {

MemoScrollBars ScrollBarsOf(TScrollStyle style, bool word_wrap) {
  using enum TScrollStyle;
  MemoScrollBars bars;
  bars.vertical = style == ssVertical || style == ssBoth || style == ssAutoVertical || style == ssAutoBoth;
  // Example: ssAutoBoth with word wrap gives vertical true and horizontal false.
  bars.horizontal =
      !word_wrap && (style == ssHorizontal || style == ssBoth || style == ssAutoHorizontal || style == ssAutoBoth);
  return bars;
}

}  // namespace gui
