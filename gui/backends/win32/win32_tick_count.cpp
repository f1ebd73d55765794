// The tick count is the system's own.
#include <windows.h>

#include "gui/core/tick_count.h"

namespace gui {

std::uint32_t GetTickCount() { return ::GetTickCount(); }

}  // namespace gui
