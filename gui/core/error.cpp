#include "gui/core/error.h"

namespace gui {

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
