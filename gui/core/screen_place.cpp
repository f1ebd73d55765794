#include "gui/core/screen_place.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "gui/core/error.h"

namespace gui {

Point CentredOn(Size screen, Size frame) {
  return {(screen.width - frame.width) / 2, (screen.height - frame.height) / 2};
}

bool Inside(const Bounds& area, Point place, Size frame) {
  return place.left >= area.left && place.top >= area.top && place.left + frame.width <= area.left + area.width &&
         place.top + frame.height <= area.top + area.height;
}

Point MovedInside(const Bounds& area, Point place, Size frame) {
  auto axis = [](int at, int extent, int start, int length) {
    at = std::min(at, start + length - extent);
    return std::max(at, start);
  };
  return {axis(place.left, frame.width, area.left, area.width), axis(place.top, frame.height, area.top, area.height)};
}

namespace {

// value * numerator / denominator, halves away from zero, for positive numerator and denominator.
std::int64_t Ratio(std::int64_t value, std::int64_t numerator, std::int64_t denominator) {
  const std::int64_t product = value * numerator;
  return product >= 0 ? (product + denominator / 2) / denominator : -((-product + denominator / 2) / denominator);
}

}  // namespace

int ScaledToScreen(int value, int pixels_per_inch) {
  // A screen that reports no resolution is taken as the one layouts are made for.
  if (pixels_per_inch <= 0) pixels_per_inch = kDesignPixelsPerInch;
  const std::int64_t scaled = Ratio(value, pixels_per_inch, kDesignPixelsPerInch);
  if (scaled > std::numeric_limits<int>::max() || scaled < std::numeric_limits<int>::min()) {
    throw Error("stored size: too large for a screen of this many pixels per inch");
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

int FittingPixelsPerInch(Size client, Size frame_extra, Size area, int pixels_per_inch) {
  if (pixels_per_inch <= 0) pixels_per_inch = kDesignPixelsPerInch;
  auto fits = [&](int ppi) {
    const Size scaled = ScaledToScreen(client, ppi);
    return scaled.width + frame_extra.width <= area.width && scaled.height + frame_extra.height <= area.height;
  };
  if (fits(pixels_per_inch)) return pixels_per_inch;
  // Fitting is monotonic in the pixels per inch: the largest that fits, by halves.
  int low = 1;  // taken when nothing fits
  int high = pixels_per_inch - 1;
  while (low < high) {
    const int middle = low + (high - low + 1) / 2;
    if (fits(middle)) {
      low = middle;
    } else {
      high = middle - 1;
    }
  }
  return low;
}

TextDpi TextPixelsPerInch(ScreenDpi screen, int font_height) {
  const int pixels_per_inch = screen.value > 0 ? screen.value : kDesignPixelsPerInch;
  const int design = ScaledToScreen(kDesignFontHeight, pixels_per_inch);
  if (font_height <= design || design <= 0) return {pixels_per_inch};
  // Past any real screen, the largest layout: fitting takes it down to the work area.
  return {static_cast<int>(std::min<std::int64_t>(Ratio(pixels_per_inch, font_height, design), 32767))};
}

int FontPixelsPerInch(LayoutDpi layout, ScreenDpi screen, TextDpi text) {
  if (text.value <= 0 || layout.value >= text.value) return screen.value;
  // Below the screen's, as the layout is below the text's.
  return std::max(1, static_cast<int>(Ratio(layout.value, screen.value, text.value)));
}

}  // namespace gui
