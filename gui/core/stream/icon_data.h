#pragma once
// The payload of a form's `Icon.Data`: a 32-bit little-endian byte count,
// then a BMP file image of exactly that many bytes. The form compiler frames
// a picture so; the form unframes it when the stored form is loaded.

#include <cstdint>
#include <span>
#include <vector>

#include "gui/core/error.h"

namespace gui::stream {

// The count, then `bmp`. Throws gui::Error if `bmp` is too large
// for a 32-bit count.
std::vector<std::uint8_t> FrameIconData(std::span<const std::uint8_t> bmp);

// The BMP file image inside `data`. Throws gui::Error when the
// count is missing or does not match the bytes that follow it.
std::span<const std::uint8_t> UnframeIconData(std::span<const std::uint8_t> data);

}  // namespace gui::stream
