#pragma once
// Device-independent pictures as a form stores them (a BMP file image).

#include <cstdint>
#include <span>
#include <vector>

namespace gui {

struct Bitmap {
  int width = 0;
  int height = 0;
  // Top row first, 3 bytes per pixel in blue, green, red order, no padding.
  std::vector<std::uint8_t> bgr;
};

// Reads a whole BMP file image: 24 bits per pixel, uncompressed, either row
// order. Throws Error naming what is wrong.
Bitmap ReadBmp(std::span<const std::uint8_t> file);

}  // namespace gui
