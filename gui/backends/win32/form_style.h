#pragma once
// Which frame and caption buttons a form's window gets from its BorderStyle
// and BorderIcons.

#include <cstdint>

#include "gui/core/form.h"

namespace gui::win32 {

struct WindowStyles {
  std::uint32_t style = 0;     // WS_*
  std::uint32_t ex_style = 0;  // WS_EX_*
};

WindowStyles FormWindowStyles(TFormBorderStyle border_style, TBorderIcons border_icons);

}  // namespace gui::win32
