#pragma once
// The system tick count, which programs read directly.

#include <cstdint>

namespace gui {

// Milliseconds since the system started, wrapping to 0 after 2^32 - 1.
// Provided by the back end linked into the program.
std::uint32_t GetTickCount();

}  // namespace gui
