#pragma once
// The core's UTF-8 strings in the window system's UTF-16, and back.

#include <string>
#include <string_view>

namespace gui::win32 {

// Converts from UTF-8, the encoding of every text the core holds. Throws
// Error for bytes that are not valid UTF-8.
std::wstring Widen(std::string_view text);

// Converts text that is only shown to the person, such as a failure's
// message: bytes that are not valid UTF-8 show as U+FFFD rather than stop
// the text from showing at all. Throws no Error.
std::wstring WidenForDisplay(std::string_view text);

// Converts the window system's UTF-16 to UTF-8; a lone surrogate becomes
// U+FFFD. Throws no Error.
std::string Narrow(std::wstring_view text);

}  // namespace gui::win32
