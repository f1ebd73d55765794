#pragma once
// The core's 8-bit strings in the window system's UTF-16.

#include <string>
#include <string_view>

namespace gui::win32 {

// Converts from the 8-bit code page (ASCII passes through unchanged).
std::wstring Widen(std::string_view text);

}  // namespace gui::win32
