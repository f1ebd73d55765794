#include "gui/backends/win32/win32_font.h"

#include "gui/backends/win32/win32_error.h"

namespace gui::win32 {

MessageFont::MessageFont() {
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  if (!SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) {
    ThrowLastError("Could not read the system's message font (SystemParametersInfo failed)");
  }
  font_ = CreateFontIndirectW(&metrics.lfMessageFont);
  if (font_ == nullptr) ThrowLastError("Could not create the system's message font (CreateFontIndirect failed)");
}

MessageFont::~MessageFont() { DeleteObject(font_); }

}  // namespace gui::win32
