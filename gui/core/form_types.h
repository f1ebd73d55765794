#pragma once
// The values a form's frame and place, and a memo's scroll bars, are stored as.

#include <cstdint>

namespace gui {

enum class TBorderIcon { biSystemMenu, biMinimize, biMaximize, biHelp };
using TBorderIcons = std::uint32_t;  // bit (1 << TBorderIcon)
constexpr TBorderIcons BorderIconBit(TBorderIcon icon) { return 1u << static_cast<unsigned>(icon); }

enum class TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
enum class TPosition { poDesigned, poScreenCenter };

enum class TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth, ssAutoHorizontal, ssAutoVertical, ssAutoBoth };

}  // namespace gui
