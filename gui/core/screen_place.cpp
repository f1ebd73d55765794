#include "gui/core/screen_place.h"

#include <cstdint>
#include <limits>
#include <string>

#include "gui/core/error.h"

namespace gui {

Point CentredOn(Size screen, Size frame) {
  return {(screen.width - frame.width) / 2, (screen.height - frame.height) / 2};
}

int ScaledToScreen(int value, int pixels_per_inch) {
  // A screen that reports no resolution is taken as the one layouts are made for.
  if (pixels_per_inch <= 0) pixels_per_inch = kDesignPixelsPerInch;
  const std::int64_t product = std::int64_t{value} * pixels_per_inch;
  const std::int64_t half = kDesignPixelsPerInch / 2;
  const std::int64_t scaled =
      product >= 0 ? (product + half) / kDesignPixelsPerInch : -((-product + half) / kDesignPixelsPerInch);
  if (scaled > std::numeric_limits<int>::max() || scaled < std::numeric_limits<int>::min()) {
    throw Error("stored size " + std::to_string(value) + ": too large for a screen of " +
                std::to_string(pixels_per_inch) + " pixels per inch");
  }
  return static_cast<int>(scaled);
}

Bounds ScaledToScreen(const Bounds& bounds, int pixels_per_inch) {
  return {ScaledToScreen(bounds.left, pixels_per_inch), ScaledToScreen(bounds.top, pixels_per_inch),
          ScaledToScreen(bounds.width, pixels_per_inch), ScaledToScreen(bounds.height, pixels_per_inch)};
}

Size ScaledToScreen(Size size, int pixels_per_inch) {
  return {ScaledToScreen(size.width, pixels_per_inch), ScaledToScreen(size.height, pixels_per_inch)};
}

}  // namespace gui
