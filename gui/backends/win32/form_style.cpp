/*
 * Turns the core's frame choices into window style bits, each flag adding its own style bit
 * independently of the others.
 */
#include "gui/backends/win32/form_style.h"

#include <windows.h>

namespace gui::win32 {

WindowStyles FormWindowStyles(const FormFrame& frame) {
  WindowStyles result;
  // The controls paint themselves; the form must not paint over them.
  result.style = WS_CLIPCHILDREN;
  // Without a caption the form is a popup window, which has no title bar.
  result.style |= frame.caption ? WS_OVERLAPPED | WS_CAPTION : WS_POPUP;
  if (frame.sizeable) result.style |= WS_THICKFRAME;
  if (frame.dialog_frame) result.ex_style |= WS_EX_DLGMODALFRAME;
  if (frame.tool_window) result.ex_style |= WS_EX_TOOLWINDOW;
  if (frame.system_menu) result.style |= WS_SYSMENU;
  if (frame.minimize_box) result.style |= WS_MINIMIZEBOX;
  if (frame.maximize_box) result.style |= WS_MAXIMIZEBOX;
  if (frame.help_button) result.ex_style |= WS_EX_CONTEXTHELP;
  return result;
}

}  // namespace gui::win32
