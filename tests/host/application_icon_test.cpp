// The application's icon: the "MAINICON" resource read as a BMP file image,
// the system's default icon without one, and a broken one refused by name.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "gui/core/application.h"
#include "gui/core/error.h"
#include "gui/core/resources.h"

namespace {

// A 24-bit BMP file image, bottom row first: 2 x 2, top row red and green,
// bottom row blue and white.
std::vector<std::uint8_t> TwoByTwoBmp() {
  const std::uint8_t pixels[] = {255, 0, 0,   255, 255, 255, 0, 0,   // bottom: blue, white, row padding
                                 0,   0, 255, 0,   255, 0,   0, 0};  // top: red, green, row padding
  std::vector<std::uint8_t> file(54 + sizeof pixels, 0);
  auto put32 = [&](std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) file[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
  };
  file[0] = 'B', file[1] = 'M';
  put32(2, 54 + sizeof pixels);
  put32(10, 54);
  put32(14, 40);
  put32(18, 2);
  put32(22, 2);
  file[26] = 1;
  file[28] = 24;
  std::copy(std::begin(pixels), std::end(pixels), file.begin() + 54);
  return file;
}

TEST(ApplicationIcon, IsTheMainIconResourceOrNoneForTheSystemDefault) {
  const std::vector<std::uint8_t> bmp = TwoByTwoBmp();
  const std::vector<std::uint8_t> nothing;
  struct Case {
    const char* what;
    const char* name;
    const std::vector<std::uint8_t>* content;
    bool expect_picture;
  };
  const Case cases[] = {
      {"no resource", nullptr, nullptr, false},
      {"MAINICON as a BMP file image", "MAINICON", &bmp, true},
      {"a BMP under another name", "MAINICON2", &bmp, false},
      {"MAINICON with empty content counts as absent", "MAINICON", &nothing, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    gui::TLResourceList resources;
    if (c.name != nullptr) resources.Add(c.name, "BMP", *c.content);
    const std::optional<gui::Bitmap> icon = gui::ReadApplicationIcon(resources);
    ASSERT_EQ(icon.has_value(), c.expect_picture);
    if (!icon) continue;
    EXPECT_EQ(icon->width, 2);
    EXPECT_EQ(icon->height, 2);
    // Top row first, blue-green-red: red, green, then blue, white.
    EXPECT_EQ(icon->bgr, (std::vector<std::uint8_t>{0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255}));
  }
}

TEST(ApplicationIcon, ABrokenMainIconIsRefusedByName) {
  std::vector<std::uint8_t> not_bmp = TwoByTwoBmp();
  not_bmp[0] = 'X';
  std::vector<std::uint8_t> cut = TwoByTwoBmp();
  cut.resize(cut.size() - 3);
  struct Case {
    const char* what;
    const std::vector<std::uint8_t>* content;
    const char* reason;
  };
  for (const Case& c : {Case{"not a BMP", &not_bmp, "\"BM\" signature"}, Case{"cut short", &cut, "file size field"}}) {
    SCOPED_TRACE(c.what);
    gui::TLResourceList resources;
    resources.Add("MAINICON", "BMP", *c.content);
    try {
      gui::ReadApplicationIcon(resources);
      ADD_FAILURE() << "no failure";
    } catch (const gui::Error& e) {
      const std::string message = e.what();
      EXPECT_NE(message.find("'MAINICON'"), std::string::npos) << message;
      EXPECT_NE(message.find(c.reason), std::string::npos) << message;
    }
  }
}

}  // namespace
