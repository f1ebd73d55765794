#pragma once
// How whoever started the program asked for its window to show.

namespace gui::win32 {

// The show command (SW_*) that minimises, when the program was started
// minimised (a shortcut set to "Run: Minimized", `start /min`, any
// CreateProcess with such a command in its STARTUPINFO); 0 otherwise.
int StartupMinimizeCommand();

// Whether the program was started to show without taking the foreground
// (SW_SHOWNOACTIVATE or SW_SHOWNA): its window shows, and is first
// activated when the person turns to it.
bool StartupShowsWithoutActivating();

}  // namespace gui::win32
