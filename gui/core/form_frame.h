#pragma once
// Which frame and caption buttons a form's window gets from its BorderStyle
// and BorderIcons. Every back end draws this one decision.

#include "gui/core/form_types.h"

namespace gui {

struct FormFrame {
  bool caption = false;       // a title bar; without it the window is a bare rectangle
  bool sizeable = false;      // the person can drag the border to resize
  bool dialog_frame = false;  // the thick frame of a dialog box
  bool tool_window = false;   // the narrow caption of a floating tool window
  bool system_menu = false;   // the window menu and its close box
  bool minimize_box = false;
  bool maximize_box = false;
  bool help_button = false;

  friend bool operator==(const FormFrame&, const FormFrame&) = default;
};

FormFrame FrameOf(TFormBorderStyle border_style, TBorderIcons border_icons);

}  // namespace gui
