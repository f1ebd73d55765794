#include "gui/backends/win32/win32_font.h"

#include "gui/backends/win32/win32_error.h"

namespace gui::win32 {

MessageFont::MessageFont() {
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  if (!SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) {
    ThrowLastError("message font: cannot be read: SystemParametersInfo failed");
  }
  font_ = CreateFontIndirectW(&metrics.lfMessageFont);
  if (font_ == nullptr) ThrowLastError("message font: cannot be created: CreateFontIndirect failed");
}

MessageFont::~MessageFont() { DeleteObject(font_); }

}  // namespace gui::win32
