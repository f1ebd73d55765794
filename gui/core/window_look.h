#pragma once
// How windows look, as every back end draws them: which frame and caption
// buttons a form's window gets, and which scroll bars a memo shows.

#include "gui/core/backend.h"
#include "gui/core/form_types.h"

namespace gui {

FormFrame FrameOf(TFormBorderStyle border_style, TBorderIcons border_icons);

struct MemoScrollBars {
  bool horizontal = false;
  bool vertical = false;
  friend bool operator==(const MemoScrollBars&, const MemoScrollBars&) = default;
};

// A memo that wraps its lines has nothing to scroll sideways: it never shows
// a horizontal bar, whatever its ScrollBars.
MemoScrollBars ScrollBarsOf(TScrollStyle style, bool word_wrap);

}  // namespace gui
