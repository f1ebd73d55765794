#include "gui/backends/win32/win32_error.h"
#include "gui/core/error.h"

#include <windows.h>

#include "gui/backends/win32/win32_text.h"

namespace gui::win32 {

std::string DescribeError(const std::string& what, std::uint32_t error) {
  std::string text = what + " (error " + std::to_string(error);
  // In UTF-16: the ANSI text would be in the local code page (French or
  // Russian settings), not the UTF-8 the rest of the program holds.
  wchar_t* description = nullptr;
  const DWORD length =
      FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                     nullptr, error, 0, reinterpret_cast<wchar_t*>(&description), 0, nullptr);
  if (length > 0 && description != nullptr) {
    std::wstring_view message(description, length);
    while (!message.empty() &&
           (message.back() == L'\n' || message.back() == L'\r' || message.back() == L' ' || message.back() == L'.')) {
      message.remove_suffix(1);
    }
    if (!message.empty()) text += ": " + Narrow(message);
  }
  if (description != nullptr) LocalFree(description);
  return text + ")";
}

void ThrowLastError(const std::string& what) {
  const DWORD error = GetLastError();
  throw Error(DescribeError(what, error));
}

}  // namespace gui::win32
