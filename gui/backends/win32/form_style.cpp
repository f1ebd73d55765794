#include "gui/backends/win32/form_style.h"

#include <windows.h>

namespace gui::win32 {

WindowStyles FormWindowStyles(TFormBorderStyle border_style, TBorderIcons border_icons) {
  using enum TFormBorderStyle;
  WindowStyles result;
  // The controls paint themselves; the form must not paint over them.
  result.style = WS_CLIPCHILDREN;
  switch (border_style) {
    case bsNone: result.style |= WS_POPUP; break;
    case bsSingle: result.style |= WS_OVERLAPPED | WS_CAPTION; break;
    case bsSizeable: result.style |= WS_OVERLAPPED | WS_CAPTION | WS_THICKFRAME; break;
    case bsDialog:
      result.style |= WS_OVERLAPPED | WS_CAPTION;
      result.ex_style |= WS_EX_DLGMODALFRAME;
      break;
    case bsToolWindow:
      result.style |= WS_OVERLAPPED | WS_CAPTION;
      result.ex_style |= WS_EX_TOOLWINDOW;
      break;
    case bsSizeToolWin:
      result.style |= WS_OVERLAPPED | WS_CAPTION | WS_THICKFRAME;
      result.ex_style |= WS_EX_TOOLWINDOW;
      break;
  }

  // Caption buttons need a caption and a system menu to sit in; dialogs and
  // tool windows have no minimise or maximise box.
  const bool has_caption = border_style != bsNone;
  const bool system_menu = has_caption && (border_icons & BorderIconBit(TBorderIcon::biSystemMenu));
  if (!system_menu) return result;
  result.style |= WS_SYSMENU;
  const bool main_frame = border_style == bsSingle || border_style == bsSizeable;
  if (main_frame && (border_icons & BorderIconBit(TBorderIcon::biMinimize))) result.style |= WS_MINIMIZEBOX;
  // A window that cannot be resized has nothing to maximise.
  if (border_style == bsSizeable && (border_icons & BorderIconBit(TBorderIcon::biMaximize))) {
    result.style |= WS_MAXIMIZEBOX;
  }
  // Windows shows the help button only on a caption without minimise and maximise boxes.
  if ((border_icons & BorderIconBit(TBorderIcon::biHelp)) && !(result.style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX))) {
    result.ex_style |= WS_EX_CONTEXTHELP;
  }
  return result;
}

}  // namespace gui::win32
