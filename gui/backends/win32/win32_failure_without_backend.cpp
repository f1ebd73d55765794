// A failure before the back end runs (or when it could not start): a message
// box of its own, since a program started from the desktop has no console.
#include "gui/backends/win32/win32_failure_without_backend.h"

#include "gui/backends/win32/win32_dpi_awareness.h"
#include "gui/backends/win32/win32_text.h"
#include "gui/core/backend.h"

namespace gui {

decltype(&MessageBoxW) win32::failure_message_box = MessageBoxW;

void ShowFailureWithoutBackend(const std::string& title, const std::string& message) noexcept {
  try {
    const std::wstring text = win32::WidenForDisplay(message);
    const std::wstring caption = win32::WidenForDisplay(title.empty() ? std::string("Error") : title);
    // Perhaps the process's first window: as crisp as the program's would be.
    win32::DeclareDpiAwareness(win32::startup_dpi_awareness_calls());
    // No window to belong to: in front of whatever the person is doing.
    win32::failure_message_box(nullptr, text.c_str(), caption.c_str(),
                               MB_ICONERROR | MB_OK | MB_SETFOREGROUND | MB_TASKMODAL);
  } catch (...) {
    // Out of memory: standard error has it; nothing else is left to tell the person with.
  }
}

}  // namespace gui
