// Tests of the Win32 back end: picture scaling.
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "gui/backends/win32/bitmap_scale.h"
#include "gui/core/bitmap.h"
#include "gui/core/error.h"

namespace {

using namespace gui;

// Pixels are three bytes each, blue, green, red, in rows from the top row down; pixel i starts at
// byte i * 3.
Bitmap Picture(int width, int height, std::vector<std::uint8_t> bgr) { return Bitmap{width, height, std::move(bgr)}; }

// ---- picture scaling

TEST(Scaling, AveragesTheAreaEachPixelCovers) {
  struct Case {
    const char* name;
    Bitmap source;
    int width, height;
    std::vector<std::uint8_t> expected;
  };
  // The cases check rounding and partial coverage. For 2 x 2 to 1 x 1 the first channel is
  // (0+10+20+31)/4 = 15.25, which rounds to 15, and the third is 7/4 = 1.75, which rounds to 2.
  // For 3 x 1 to 2 x 1 each output pixel covers one and a half inputs: (30 + 60/2)/1.5 = 40 and
  // (60/2 + 90)/1.5 = 80. In "channels stay apart", 255/2 = 127.5 rounds up to 128.
  const Case cases[] = {
      {"same size is unchanged", Picture(2, 1, {1, 2, 3, 4, 5, 6}), 2, 1, {1, 2, 3, 4, 5, 6}},
      {"2x2 to 1x1 averages all four, rounded",
       Picture(2, 2, {0, 255, 1, 10, 255, 2, 20, 255, 2, 31, 255, 2}),
       1,
       1,
       {15, 255, 2}},
      {"4x1 to 2x1 averages pairs",
       Picture(4, 1, {0, 0, 0, 100, 0, 0, 200, 0, 0, 50, 0, 0}),
       2,
       1,
       {50, 0, 0, 125, 0, 0}},
      {"3x1 to 2x1 shares the middle pixel", Picture(3, 1, {30, 0, 0, 60, 0, 0, 90, 0, 0}), 2, 1, {40, 0, 0, 80, 0, 0}},
      {"1x4 to 1x2 keeps the top row first",
       Picture(1, 4, {10, 0, 0, 20, 0, 0, 30, 0, 0, 40, 0, 0}),
       1,
       2,
       {15, 0, 0, 35, 0, 0}},
      {"1x1 to 2x2 repeats the pixel", Picture(1, 1, {7, 8, 9}), 2, 2, {7, 8, 9, 7, 8, 9, 7, 8, 9, 7, 8, 9}},
      {"channels stay apart", Picture(2, 1, {255, 0, 0, 0, 0, 255}), 1, 1, {128, 0, 128}},
  };
  for (const Case& c : cases) {
    const Bitmap scaled = win32::ScaleBoxFilter(c.source, c.width, c.height);
    EXPECT_EQ(scaled.width, c.width) << c.name;
    EXPECT_EQ(scaled.height, c.height) << c.name;
    EXPECT_TRUE(scaled.bgr == c.expected) << c.name;
  }

  // An icon-sized case: 8 x 8 blocks of one colour each become one pixel each.
  Bitmap blocks{128, 128, std::vector<std::uint8_t>(128 * 128 * 3)};
  for (int y = 0; y < 128; ++y) {
    for (int x = 0; x < 128; ++x) {
      // The value is block row * 16 + block column, from 0 to 255, so output pixel i of the 16 x
      // 16 result should equal i.
      const auto value = static_cast<std::uint8_t>((y / 8) * 16 + x / 8);
      for (int channel = 0; channel < 3; ++channel) blocks.bgr[(y * 128 + x) * 3 + channel] = value;
    }
  }
  const Bitmap small = win32::ScaleBoxFilter(blocks, 16, 16);
  int wrong = 0;
  // Only the first channel is checked; the test counts mismatches so that it reports once instead
  // of up to 256 times.
  for (int i = 0; i < 16 * 16; ++i) wrong += small.bgr[i * 3] != i;
  EXPECT_EQ(wrong, 0) << "pixels of 128 x 128 in 8 x 8 blocks scaled to 16 x 16 that are not their block's value";
}

TEST(Scaling, RefusesWhatItCannotScale) {
  struct Case {
    const char* name;
    Bitmap source;
    int width, height;
  };
  const Case cases[] = {
      {"empty picture", Picture(0, 0, {}), 16, 16},
      {"data shorter than the size says", Picture(2, 2, {1, 2, 3}), 1, 1},
      {"zero target width", Picture(1, 1, {1, 2, 3}), 0, 1},
      {"negative target height", Picture(1, 1, {1, 2, 3}), 1, -1},
  };
  // If the call returns normally, threw stays false and the case fails.
  for (const Case& c : cases) {
    bool threw = false;
    try {
      win32::ScaleBoxFilter(c.source, c.width, c.height);
    } catch (const Error&) {
      threw = true;
    }
    EXPECT_TRUE(threw) << c.name;
  }
}

}  // namespace
