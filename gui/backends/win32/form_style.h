#pragma once
// The window styles that draw a form's frame as the core decided it.

#include <cstdint>

#include "gui/core/backend.h"

namespace gui::win32 {

struct WindowStyles {
  std::uint32_t style = 0;     // WS_*
  std::uint32_t ex_style = 0;  // WS_EX_*
};

WindowStyles FormWindowStyles(const FormFrame& frame);

}  // namespace gui::win32
