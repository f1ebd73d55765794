#include "gui/backends/win32/win32_startup.h"

#include <windows.h>

namespace gui::win32 {

namespace {

// The show command the program was started with, or -1 when none was given.
int StartupShowCommand() {
  STARTUPINFOW info{};
  info.cb = sizeof info;
  GetStartupInfoW(&info);
  return (info.dwFlags & STARTF_USESHOWWINDOW) ? info.wShowWindow : -1;
}

}  // namespace

bool StartupShowsWithoutActivating() {
  const int command = StartupShowCommand();
  return command == SW_SHOWNOACTIVATE || command == SW_SHOWNA;
}

int StartupMinimizeCommand() {
  const int command = StartupShowCommand();
  switch (command) {
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
    case SW_SHOWMINNOACTIVE:
    case SW_FORCEMINIMIZE: return command;
    default: return 0;
  }
}

}  // namespace gui::win32
