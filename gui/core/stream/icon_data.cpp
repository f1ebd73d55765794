/*
 * Adds and checks the four-byte count in front of icon picture data, so that a count disagreeing
 * with the bytes present is rejected.
 */
#include "gui/core/stream/icon_data.h"

#include <limits>
#include <string>

#include "gui/core/error.h"
#include "gui/core/stream/little_endian.h"

namespace gui::stream {

std::vector<std::uint8_t> FrameIconData(std::span<const std::uint8_t> bmp) {
  // The count is written in four bytes, so a larger size would lose its high bytes.
  if (bmp.size() > std::numeric_limits<std::uint32_t>::max()) {
    throw gui::Error(gui::Message({"a picture of ", std::to_string(bmp.size()), " bytes is too large for icon data"}));
  }
  std::vector<std::uint8_t> data;
  data.reserve(bmp.size() + 4);
  AppendLittleEndian(data, bmp.size(), 4);
  data.insert(data.end(), bmp.begin(), bmp.end());
  return data;
}

std::span<const std::uint8_t> UnframeIconData(std::span<const std::uint8_t> data) {
  if (data.size() < 4) throw gui::Error("icon data holds no byte count");
  const std::uint32_t count = ReadU32(data, 0);
  // Surplus bytes fail as well as missing ones: a 10-byte span needs a count of exactly 6.
  if (count != data.size() - 4) {
    throw gui::Error(gui::Message({"icon byte count ", std::to_string(count), " does not match the ",
                                   std::to_string(data.size() - 4), " bytes that follow it"}));
  }
  return data.subspan(4);
}

}  // namespace gui::stream
