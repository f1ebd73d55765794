#pragma once
// The core's UTF-8 strings in the window system's UTF-16.

#include <string>
#include <string_view>

namespace gui::win32 {

// Converts from UTF-8, the encoding of every text the core holds. Throws
// Error for bytes that are not valid UTF-8.
std::wstring Widen(std::string_view text);

}  // namespace gui::win32
