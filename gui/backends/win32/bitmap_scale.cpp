/*
 * Scales a picture stored as 3 bytes per pixel, row after row, by box filtering. AxisTaps works
 * out once per axis which source pixels each target pixel covers and by what share; ScaleBoxFilter
 * checks the input, then forms each target pixel from the product of its row taps and column taps.
 */
#include "gui/backends/win32/bitmap_scale.h"
#include "gui/core/error.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

namespace gui::win32 {
namespace {

struct Tap {
  int index;      // source pixel
  double weight;  // share of the target pixel it covers
};

// For each of the `to` target pixels along one axis, the source pixels it
// covers out of `from`, with weights summing to 1.
std::vector<std::vector<Tap>> AxisTaps(int from, int to) {
  std::vector<std::vector<Tap>> taps(static_cast<std::size_t>(to));
  // Each target pixel spans `scale` source pixels. For 3 to 2, scale is 1.5: target 0 covers [0,
  // 1.5), so pixel 0 gets weight 1/1.5 ≈ 0.667 and pixel 1 gets 0.5/1.5 ≈ 0.333.
  const double scale = static_cast<double>(from) / to;
  for (int t = 0; t < to; ++t) {
    const double begin = t * scale;
    const double end = (t + 1) * scale;
    for (int s = static_cast<int>(std::floor(begin)); s < from && s < end; ++s) {
      // Only the overlap of source pixel s with the span counts. When enlarging, for 2 to 4,
      // target 1 covers [0.5, 1) inside pixel 0, so that pixel gets weight 1.
      const double covered = std::min<double>(s + 1, end) - std::max<double>(s, begin);
      if (covered > 0) taps[static_cast<std::size_t>(t)].push_back({s, covered / scale});
    }
  }
  return taps;
}

}  // namespace

Bitmap ScaleBoxFilter(const Bitmap& source, int width, int height) {
  if (source.width <= 0 || source.height <= 0) throw Error("picture: empty, so it cannot be scaled");
  // The indexing below assumes unpadded rows of exactly width × 3 bytes.
  if (source.bgr.size() != static_cast<std::size_t>(source.width) * static_cast<std::size_t>(source.height) * 3) {
    throw Error("picture data holds " + std::to_string(source.bgr.size()) + " bytes, not 3 per pixel of " +
                std::to_string(source.width) + " x " + std::to_string(source.height));
  }
  if (width <= 0 || height <= 0) {
    throw Error("cannot scale a picture to " + std::to_string(width) + " x " + std::to_string(height));
  }

  const auto columns = AxisTaps(source.width, width);
  const auto rows = AxisTaps(source.height, height);
  Bitmap target;
  target.width = width;
  target.height = height;
  target.bgr.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
  std::size_t out = 0;
  for (const auto& row_taps : rows) {
    for (const auto& column_taps : columns) {
      double sum[3] = {0, 0, 0};
      for (const Tap& row : row_taps) {
        const std::size_t row_start = static_cast<std::size_t>(row.index) * static_cast<std::size_t>(source.width);
        for (const Tap& column : column_taps) {
          const std::size_t at = (row_start + static_cast<std::size_t>(column.index)) * 3;
          const double weight = row.weight * column.weight;
          for (int channel = 0; channel < 3; ++channel) sum[channel] += weight * source.bgr[at + channel];
        }
      }
      for (double value : sum) {
        // Clamping before rounding keeps floating error near 0 or 255 from wrapping the byte.
        target.bgr[out++] = static_cast<std::uint8_t>(std::lround(std::min(255.0, std::max(0.0, value))));
      }
    }
  }
  return target;
}

}  // namespace gui::win32
