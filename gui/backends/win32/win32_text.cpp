#include "gui/backends/win32/win32_text.h"

#include <windows.h>

#include <climits>
#include <stdexcept>

namespace gui::win32 {

std::wstring Widen(std::string_view text) {
  if (text.empty()) return {};
  if (text.size() > INT_MAX) throw std::length_error("text too long for the window system");
  const int size = static_cast<int>(text.size());
  const int wide_size = MultiByteToWideChar(CP_ACP, 0, text.data(), size, nullptr, 0);
  if (wide_size <= 0) throw std::runtime_error("text could not be converted for the window system");
  std::wstring wide(static_cast<std::size_t>(wide_size), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text.data(), size, wide.data(), wide_size);
  return wide;
}

}  // namespace gui::win32
