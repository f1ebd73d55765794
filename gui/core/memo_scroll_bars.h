#pragma once
// Which scroll bars a memo shows.

namespace gui {

enum class TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth, ssAutoHorizontal, ssAutoVertical, ssAutoBoth };

struct MemoScrollBars {
  bool horizontal = false;
  bool vertical = false;
  friend bool operator==(const MemoScrollBars&, const MemoScrollBars&) = default;
};

// A memo that wraps its lines has nothing to scroll sideways: it never shows
// a horizontal bar, whatever its ScrollBars.
MemoScrollBars ScrollBarsOf(TScrollStyle style, bool word_wrap);

}  // namespace gui
