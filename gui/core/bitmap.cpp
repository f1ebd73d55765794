/*
 * Checks a BMP file image against its headers and the kMaxBmpBytes limit, then copies its 24-bit
 * rows into a Bitmap top row first, without each row's padding. Every check throws Error through
 * one helper before any pixel is copied, so a returned Bitmap is complete.
 */
#include "gui/core/bitmap.h"
#include "gui/core/error.h"
#include "gui/core/stream/little_endian.h"

#include <string>

namespace gui {
namespace {

using stream::ReadU16;
using stream::ReadU32;

constexpr std::size_t kFileHeaderSize = 14;
constexpr std::size_t kInfoHeaderSize = 40;

}  // namespace

Bitmap ReadBmp(std::span<const std::uint8_t> file) {
  // The lambda always throws, so the code after each failed check never runs with bad values.
  auto fail = [](const std::string& what) { throw Error("BMP: " + what); };
  static_assert(kMaxBmpBytes == 4194304, "the limit as the messages name it");
  constexpr const char* over_the_limit = " bytes, more than the 4194304 (4 MiB) a picture may take";
  if (file.size() > kMaxBmpBytes) fail("the picture has " + std::to_string(file.size()) + over_the_limit);
  if (file.size() < kFileHeaderSize + kInfoHeaderSize) fail("file too short for its headers");
  if (file[0] != 'B' || file[1] != 'M') fail("missing the \"BM\" signature");
  // The size field must equal the span's length exactly, neither more nor less.
  if (ReadU32(file, 2) != file.size()) {
    fail("file size field says " + std::to_string(ReadU32(file, 2)) + ", the data has " + std::to_string(file.size()));
  }
  const std::uint32_t pixels_at = ReadU32(file, 10);
  if (ReadU32(file, 14) < kInfoHeaderSize) fail("unsupported info header size " + std::to_string(ReadU32(file, 14)));
  const auto width = static_cast<std::int32_t>(ReadU32(file, 18));
  const auto raw_height = static_cast<std::int32_t>(ReadU32(file, 22));
  if (ReadU16(file, 26) != 1) fail("plane count must be 1");
  if (ReadU16(file, 28) != 24) fail("only 24 bits per pixel are supported, not " + std::to_string(ReadU16(file, 28)));
  if (ReadU32(file, 30) != 0) fail("only uncompressed pictures are supported");
  // A negative height marks rows stored top-down, so it is kept here and only its magnitude
  // becomes the height.
  if (width <= 0 || raw_height == 0) {
    fail("a picture of " + std::to_string(width) + " x " + std::to_string(raw_height) + " pixels has none");
  }
  const bool bottom_up = raw_height > 0;
  // In 64 bits, so that no size a header may give overflows: at most 2^31 rows of 2^33 bytes.
  const std::uint64_t height64 = bottom_up ? std::uint64_t(raw_height) : std::uint64_t(-std::int64_t{raw_height});
  // Rows pad to 4 bytes: width 5 gives 15 bytes, (15 + 3) / 4 * 4 = 16.
  const std::uint64_t row_bytes64 = (std::uint64_t(width) * 3 + 3) / 4 * 4;
  if (const std::uint64_t needs = kFileHeaderSize + kInfoHeaderSize + row_bytes64 * height64; needs > kMaxBmpBytes) {
    fail("a picture of " + std::to_string(width) + " x " + std::to_string(height64) + " pixels needs " +
         std::to_string(needs) + over_the_limit);
  }
  // Within kMaxBmpBytes: neither overflows an int, nor does 4 bytes a pixel.
  const auto height = static_cast<int>(height64);
  const auto row_bytes = static_cast<std::size_t>(row_bytes64);
  // pixels_at is checked against the file's size first, so the subtraction after it cannot wrap.
  if (pixels_at < kFileHeaderSize + kInfoHeaderSize || pixels_at > file.size() ||
      file.size() - pixels_at < row_bytes * height) {
    fail("pixel data lies outside the file");
  }
  // The earlier check keeps this difference from going below zero.
  if (const std::size_t after = file.size() - pixels_at - row_bytes * height; after != 0) {
    fail(std::to_string(after) + " bytes follow the pixel data: a picture ends where its pixels do");
  }

  Bitmap bitmap;
  bitmap.width = width;
  bitmap.height = height;
  bitmap.bgr.reserve(static_cast<std::size_t>(width) * 3 * height);
  for (int y = 0; y < height; ++y) {
    // Bottom-up files store the last row first: with height 3, y = 0 reads stored row 2.
    const std::size_t stored_row = bottom_up ? height - 1 - y : y;
    auto row = file.subspan(pixels_at + stored_row * row_bytes, static_cast<std::size_t>(width) * 3);
    bitmap.bgr.insert(bitmap.bgr.end(), row.begin(), row.end());
  }
  return bitmap;
}

}  // namespace gui
