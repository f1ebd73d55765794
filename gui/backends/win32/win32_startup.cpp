#include "gui/backends/win32/win32_startup.h"

#include <windows.h>

namespace gui::win32 {

int StartupMinimizeCommand() {
  STARTUPINFOW info{};
  info.cb = sizeof info;
  GetStartupInfoW(&info);
  if (!(info.dwFlags & STARTF_USESHOWWINDOW)) return 0;
  switch (info.wShowWindow) {
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
    case SW_SHOWMINNOACTIVE:
    case SW_FORCEMINIMIZE: return info.wShowWindow;
    default: return 0;
  }
}

}  // namespace gui::win32
