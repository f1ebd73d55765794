/*
 * Owns a GDI font made from the system's message font for a given pixels per inch, and deletes it
 * when destroyed.
 */
#include "gui/backends/win32/win32_font.h"

#include "gui/backends/win32/win32_dpi.h"
#include "gui/backends/win32/win32_error.h"

namespace gui::win32 {

MessageFont::MessageFont(int pixels_per_inch) : pixels_per_inch_(pixels_per_inch) {
  const LOGFONTW font = MessageFontFor(pixels_per_inch);
  font_ = CreateFontIndirectW(&font);
  if (font_ == nullptr) ThrowLastError("message font: cannot be created: CreateFontIndirect failed");
}

MessageFont::~MessageFont() { DeleteObject(font_); }

}  // namespace gui::win32
