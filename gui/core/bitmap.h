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

// The most bytes a picture may take, its headers included, and so its
// pixels: any width and height whose rows (3 bytes a pixel, each row padded
// to 4) fit, 1024 x 1365 or 2048 x 682, at most 1,398,082 pixels in all.
// Bounds what a form may make the compiler and the program read and hold.
constexpr std::size_t kMaxBmpBytes = std::size_t{4} << 20;

// Reads a whole BMP file image: 24 bits per pixel, uncompressed, either row
// order, at most kMaxBmpBytes (the file and the size its header gives alike),
// its pixels ending where the file does (no bytes after them). Throws Error
// naming what is wrong, and the limit passed.
Bitmap ReadBmp(std::span<const std::uint8_t> file);

}  // namespace gui
