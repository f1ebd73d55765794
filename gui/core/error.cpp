#include "gui/core/error.h"

#include <utility>

namespace gui {

Error::Error(std::string message) : message_(std::move(message)) {}

std::string Message(std::initializer_list<std::string_view> parts) {
  std::size_t size = 0;
  for (std::string_view part : parts) size += part.size();
  std::string message;
  message.reserve(size);
  for (std::string_view part : parts) message += part;
  return message;
}

std::string DescribeCurrentException() noexcept {
  try {
    try {
      throw;
    } catch (const std::exception& e) {
      return e.what();
    } catch (...) {
      return "an unknown failure";
    }
  } catch (...) {
    // Out of memory while copying the message: say nothing rather than fail.
    return {};
  }
}

}  // namespace gui
