// Links the Win32 back end in as the program's back end.
#include "gui/backends/win32/win32_backend.h"

namespace gui {

std::unique_ptr<Backend> CreateDefaultBackend() { return std::make_unique<win32::Win32Backend>(); }

}  // namespace gui
