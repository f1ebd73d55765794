#pragma once
// Which frame and caption buttons a form's window gets from its BorderStyle
// and BorderIcons. Every back end draws this one decision.

#include "gui/core/backend.h"
#include "gui/core/form_types.h"

namespace gui {

FormFrame FrameOf(TFormBorderStyle border_style, TBorderIcons border_icons);

}  // namespace gui
