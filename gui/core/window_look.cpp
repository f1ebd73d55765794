#include "gui/core/window_look.h"

namespace gui {

FormFrame FrameOf(TFormBorderStyle border_style, TBorderIcons border_icons) {
  using enum TFormBorderStyle;
  auto has = [border_icons](TBorderIcon icon) { return (border_icons & BorderIconBit(icon)) != 0; };
  FormFrame frame;
  frame.caption = border_style != bsNone;
  frame.sizeable = border_style == bsSizeable || border_style == bsSizeToolWin;
  frame.dialog_frame = border_style == bsDialog;
  frame.tool_window = border_style == bsToolWindow || border_style == bsSizeToolWin;
  // Caption buttons need a caption and a system menu to sit in.
  frame.system_menu = frame.caption && has(TBorderIcon::biSystemMenu);
  if (!frame.system_menu) return frame;
  // Dialogs and tool windows have no minimise or maximise box.
  const bool main_frame = border_style == bsSingle || border_style == bsSizeable;
  frame.minimize_box = main_frame && has(TBorderIcon::biMinimize);
  // A window that cannot be resized has nothing to maximise.
  frame.maximize_box = border_style == bsSizeable && has(TBorderIcon::biMaximize);
  // The help button shows only on a caption without minimise and maximise boxes.
  frame.help_button = has(TBorderIcon::biHelp) && !frame.minimize_box && !frame.maximize_box;
  return frame;
}

MemoScrollBars ScrollBarsOf(TScrollStyle style, bool word_wrap) {
  using enum TScrollStyle;
  MemoScrollBars bars;
  bars.vertical = style == ssVertical || style == ssBoth || style == ssAutoVertical || style == ssAutoBoth;
  bars.horizontal =
      !word_wrap && (style == ssHorizontal || style == ssBoth || style == ssAutoHorizontal || style == ssAutoBoth);
  return bars;
}

}  // namespace gui
