#include "gui/backends/win32/win32_text.h"

#include <windows.h>

#include <algorithm>
#include <climits>

#include "gui/core/error.h"

namespace gui::win32 {

std::wstring Widen(std::string_view text) {
  if (text.empty()) return {};
  if (text.size() > INT_MAX) throw Error("text: too long for the window system");
  const int size = static_cast<int>(text.size());
  const int wide_size = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, nullptr, 0);
  if (wide_size <= 0) {
    // The bytes may not be text at all: name them by their count, not by showing them.
    throw Error("text of " + std::to_string(text.size()) + " bytes: not valid UTF-8, so it cannot be shown");
  }
  std::wstring wide(static_cast<std::size_t>(wide_size), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, wide.data(), wide_size);
  return wide;
}

std::wstring WidenForDisplay(std::string_view text) {
  // More than a message box can show anyway; a sequence cut at the end shows as U+FFFD.
  const int size = static_cast<int>(std::min<std::size_t>(text.size(), INT_MAX));
  if (size == 0) return {};
  // Without MB_ERR_INVALID_CHARS the system puts U+FFFD for each sequence that is not UTF-8.
  const int wide_size = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
  if (wide_size <= 0) return std::wstring(1, L'\uFFFD');
  std::wstring wide(static_cast<std::size_t>(wide_size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), wide_size);
  return wide;
}

std::string Narrow(std::wstring_view text) {
  // System text is short; the cut only keeps the byte count within an int.
  const int size = static_cast<int>(std::min<std::size_t>(text.size(), INT_MAX / 3));
  if (size == 0) return {};
  // Without WC_ERR_INVALID_CHARS the system puts U+FFFD for a lone surrogate.
  const int narrow_size = WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
  if (narrow_size <= 0) return "\xEF\xBF\xBD";
  std::string narrow(static_cast<std::size_t>(narrow_size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), size, narrow.data(), narrow_size, nullptr, nullptr);
  return narrow;
}

}  // namespace gui::win32
