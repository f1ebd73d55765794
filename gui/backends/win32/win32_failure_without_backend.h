#pragma once
// The message box that shows a failure when there is no back end.

#include <windows.h>

namespace gui::win32 {

// MessageBoxW, or a test's own, to see what the box is asked for: Wine brings
// every new window to the front, asked or not.
extern decltype(&MessageBoxW) failure_message_box;

}  // namespace gui::win32
