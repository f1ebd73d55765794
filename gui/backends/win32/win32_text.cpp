#include "gui/backends/win32/win32_text.h"

#include <windows.h>

#include <climits>

#include "gui/core/error.h"

namespace gui::win32 {

std::wstring Widen(std::string_view text) {
  if (text.empty()) return {};
  if (text.size() > INT_MAX) throw Error("text too long for the window system");
  const int size = static_cast<int>(text.size());
  const int wide_size = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, nullptr, 0);
  if (wide_size <= 0) {
    // The bytes may not be text at all: name them by their count, not by showing them.
    throw Error("text of " + std::to_string(text.size()) + " bytes is not valid UTF-8 and cannot be shown");
  }
  std::wstring wide(static_cast<std::size_t>(wide_size), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, wide.data(), wide_size);
  return wide;
}

}  // namespace gui::win32
