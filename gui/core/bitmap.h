#pragma once
// Device-independent pictures as a form stores them (a BMP file image).

#include <cstddef>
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

// The most bytes a picture may take: room for the largest picture read
// (1024 x 1024 pixels) and its headers; bounds what a form may make the
// compiler and the program read.
constexpr std::size_t kMaxBmpBytes = std::size_t{4} << 20;

// Reads a whole BMP file image: 24 bits per pixel, uncompressed, either row
// order, at most kMaxBmpBytes, its pixels ending where the file does (no
// bytes after them). Throws Error naming what is wrong.
Bitmap ReadBmp(std::span<const std::uint8_t> file);

}  // namespace gui
