#pragma once
// Which scroll bars a memo shows.

#include "gui/core/backend.h"

namespace gui {

enum class TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth, ssAutoHorizontal, ssAutoVertical, ssAutoBoth };

// A memo that wraps its lines has nothing to scroll sideways: it never shows
// a horizontal bar, whatever its ScrollBars.
MemoScrollBars ScrollBarsOf(TScrollStyle style, bool word_wrap);

}  // namespace gui
