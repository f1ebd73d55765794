#include "gui/backends/win32/win32_error.h"
#include "gui/core/error.h"

#include <windows.h>

namespace gui::win32 {

std::string DescribeError(const std::string& what, std::uint32_t error) {
  std::string text = what + " (error " + std::to_string(error);
  char* description = nullptr;
  const DWORD length =
      FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                     nullptr, error, 0, reinterpret_cast<char*>(&description), 0, nullptr);
  if (length > 0 && description != nullptr) {
    std::string message(description, length);
    while (!message.empty() &&
           (message.back() == '\n' || message.back() == '\r' || message.back() == ' ' || message.back() == '.')) {
      message.pop_back();
    }
    if (!message.empty()) text += ": " + message;
  }
  if (description != nullptr) LocalFree(description);
  return text + ")";
}

void ThrowLastError(const std::string& what) {
  const DWORD error = GetLastError();
  throw Error(DescribeError(what, error));
}

}  // namespace gui::win32
