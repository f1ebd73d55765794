// robot_icon: draws the main window's icon (a grey robot with one blue eye and
// both arms raised) and writes it as the 128 x 128, 24-bit BMP the stored form
// carries in Icon.Data.
//
//   robot_icon OUT.bmp               write the icon
//   robot_icon --check FILE.bmp      exit 0 only if FILE is byte-identical to it
//   robot_icon --check-header FILE   exit 0 only if FILE's headers hold the agreed values
//   robot_icon --self-test           show that both checks catch broken files
//
// The picture uses only + - * / and sqrt, which IEEE 754 rounds exactly, so
// every compiler and machine draws the same bytes.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr int kSide = 128;
constexpr int kRowBytes = kSide * 3;  // 384, already a multiple of 4: no row padding
constexpr std::uint32_t kPixelOffset = 14 + 40;
constexpr std::uint32_t kImageBytes = kRowBytes * kSide;
constexpr std::uint32_t kFileBytes = kPixelOffset + kImageBytes;

// ---------------------------------------------------------------- drawing

struct Rgb {
  double r, g, b;
};

constexpr Rgb kWhite{255, 255, 255};
constexpr Rgb kInk{34, 38, 48};       // outlines
constexpr Rgb kMetal{176, 182, 190};  // the robot's grey
constexpr Rgb kMetalShade{140, 146, 156};
constexpr Rgb kMetalLight{218, 222, 228};
constexpr Rgb kDark{70, 76, 88};  // mouth, joints
constexpr Rgb kEyeBlue{28, 132, 240};
constexpr Rgb kEyeDeep{14, 62, 170};

constexpr double kOutline = 4.5;  // thick enough to survive the 16 px title-bar icon

// Signed distances in pixels: negative inside, positive outside.
double circle(double x, double y, double cx, double cy, double r) {
  return std::sqrt((x - cx) * (x - cx) + (y - cy) * (y - cy)) - r;
}

double roundRect(double x, double y, double x0, double y0, double x1, double y1, double radius) {
  const double cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
  const double hx = (x1 - x0) / 2 - radius, hy = (y1 - y0) / 2 - radius;
  const double qx = std::abs(x - cx) - hx, qy = std::abs(y - cy) - hy;
  const double ox = std::max(qx, 0.0), oy = std::max(qy, 0.0);
  return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0) - radius;
}

// A thick line with round ends.
double capsule(double x, double y, double ax, double ay, double bx, double by, double r) {
  const double px = x - ax, py = y - ay, dx = bx - ax, dy = by - ay;
  const double t = std::clamp((px * dx + py * dy) / (dx * dx + dy * dy), 0.0, 1.0);
  const double ex = px - dx * t, ey = py - dy * t;
  return std::sqrt(ex * ex + ey * ey) - r;
}

using Sdf = std::function<double(double, double)>;

// Paints the parts back to front at one sample point.
class Canvas {
 public:
  Canvas(double x, double y) : x_(x), y_(y) {}
  Rgb colour() const { return c_; }

  void fill(const Sdf& d, Rgb colour) {
    if (d(x_, y_) <= 0) c_ = colour;
  }
  // An inked part: outline, grey fill, a shadow along its lower right edge
  // and a highlight along its upper left one, so it reads as a solid.
  void part(const Sdf& d, Rgb colour, Rgb shade, Rgb light, double bevel = 4) {
    const double here = d(x_, y_);
    if (here <= kOutline) c_ = kInk;
    if (here > 0) return;
    c_ = colour;
    if (d(x_ + bevel, y_ + bevel) > 0)
      c_ = shade;
    else if (d(x_ - bevel * 0.75, y_ - bevel * 0.75) > 0)
      c_ = light;
  }
  void metal(const Sdf& d, double bevel = 4) { part(d, kMetal, kMetalShade, kMetalLight, bevel); }

 private:
  double x_, y_;
  Rgb c_ = kWhite;
};

// The robot, in top-down pixel coordinates of the 128 x 128 icon.
Rgb robotAt(double x, double y) {
  Canvas c(x, y);
  auto rr = [](double x0, double y0, double x1, double y1, double r) -> Sdf {
    return [=](double px, double py) { return roundRect(px, py, x0, y0, x1, y1, r); };
  };
  auto disc = [](double cx, double cy, double r) -> Sdf {
    return [=](double px, double py) { return circle(px, py, cx, cy, r); };
  };
  auto bar = [](double ax, double ay, double bx, double by, double r) -> Sdf {
    return [=](double px, double py) { return capsule(px, py, ax, ay, bx, by, r); };
  };

  // Legs and feet first: the body overlaps their tops.
  c.metal(rr(48, 100, 59, 115, 2), 3);
  c.metal(rr(69, 100, 80, 115, 2), 3);
  c.metal(rr(41, 111, 61, 123, 5), 3);
  c.metal(rr(67, 111, 87, 123, 5), 3);

  // Arms raised: out from the shoulder, bent at the elbow, straight up,
  // far enough from the head that a white gap survives at 16 px.
  for (const double side : {-1.0, 1.0}) {
    const double shoulder = 64 + side * 22, elbow = 64 + side * 50;
    c.metal(
        [=](double px, double py) {
          return std::min(capsule(px, py, shoulder, 80, elbow, 80, 5.5), capsule(px, py, elbow, 80, elbow, 30, 5.5));
        },
        3);
    c.metal(disc(elbow, 22, 8.5), 3);
  }

  // Body with a small chest panel.
  c.metal(rr(39, 68, 89, 107, 9));
  c.part(rr(55, 80, 73, 94, 3), kDark, kDark, kDark);

  // Antenna and neck.
  c.metal(bar(64, 6, 64, 18, 2.5), 2);
  c.metal(disc(64, 7, 5), 2);
  c.metal(rr(55, 58, 73, 70, 2), 3);

  // Head.
  c.metal(rr(36, 16, 92, 64, 11));

  // The one big eye: ink ring, blue iris, deep pupil, a glint.
  c.part(disc(64, 37, 15), kWhite, kWhite, kWhite);
  c.fill(disc(64, 37, 12), kEyeBlue);
  c.fill(disc(65.5, 38.5, 6), kEyeDeep);
  c.fill(disc(59, 32, 3.5), kWhite);

  // Mouth: a dark slot under the eye.
  c.fill(rr(53, 55, 75, 60, 2.5), kInk);
  return c.colour();
}

// 4 x 4 samples per pixel for smooth edges.
Bytes drawIcon() {
  constexpr int kSamples = 4;
  Bytes pixels(kImageBytes);
  for (int row = 0; row < kSide; ++row) {
    for (int col = 0; col < kSide; ++col) {
      Rgb sum{0, 0, 0};
      for (int sy = 0; sy < kSamples; ++sy) {
        for (int sx = 0; sx < kSamples; ++sx) {
          const Rgb s = robotAt(col + (sx + 0.5) / kSamples, row + (sy + 0.5) / kSamples);
          sum.r += s.r;
          sum.g += s.g;
          sum.b += s.b;
        }
      }
      constexpr double n = kSamples * kSamples;
      auto channel = [&](double v) { return static_cast<std::uint8_t>(std::clamp(v / n + 0.5, 0.0, 255.0)); };
      // BMP rows run bottom-up, pixels as B, G, R.
      const std::size_t at = static_cast<std::size_t>(kSide - 1 - row) * kRowBytes + col * 3;
      pixels[at + 0] = channel(sum.b);
      pixels[at + 1] = channel(sum.g);
      pixels[at + 2] = channel(sum.r);
    }
  }
  return pixels;
}

// ---------------------------------------------------------------- the file

void put16(Bytes& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v & 0xFF));
  out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
}

void put32(Bytes& out, std::uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}

Bytes iconFile() {
  Bytes out;
  out.reserve(kFileBytes);
  // BITMAPFILEHEADER
  out.push_back('B');
  out.push_back('M');
  put32(out, kFileBytes);
  put16(out, 0);  // reserved
  put16(out, 0);
  put32(out, kPixelOffset);
  // BITMAPINFOHEADER
  put32(out, 40);
  put32(out, kSide);  // width
  put32(out, kSide);  // height: positive, rows bottom-up
  put16(out, 1);      // planes
  put16(out, 24);     // bits per pixel
  put32(out, 0);      // BI_RGB
  put32(out, kImageBytes);
  put32(out, 100);  // pixels per metre, x and y
  put32(out, 100);
  put32(out, 0);  // colours used
  put32(out, 0);  // colours important
  const Bytes pixels = drawIcon();
  out.insert(out.end(), pixels.begin(), pixels.end());
  return out;
}

// ---------------------------------------------------------------- checks

// The header values the stored form's readers rely on, written out on their
// own rather than taken from the writer above, so a slip there shows here.
struct Field {
  const char* name;
  std::size_t offset;
  int width;  // bytes, little-endian
  std::uint32_t expected;
};

constexpr Field kFields[] = {
    {"bfType", 0, 2, 0x4D42},  // "BM"
    {"bfSize", 2, 4, 49206},         {"bfReserved1", 6, 2, 0},      {"bfReserved2", 8, 2, 0},
    {"bfOffBits", 10, 4, 54},        {"biSize", 14, 4, 40},         {"biWidth", 18, 4, 128},
    {"biHeight", 22, 4, 128},        {"biPlanes", 26, 2, 1},        {"biBitCount", 28, 2, 24},
    {"biCompression", 30, 4, 0},     {"biSizeImage", 34, 4, 49152}, {"biXPelsPerMeter", 38, 4, 100},
    {"biYPelsPerMeter", 42, 4, 100}, {"biClrUsed", 46, 4, 0},       {"biClrImportant", 50, 4, 0},
};

std::uint32_t readLE(const Bytes& b, std::size_t at, int width) {
  std::uint32_t v = 0;
  for (int i = width - 1; i >= 0; --i) v = (v << 8) | b[at + i];
  return v;
}

// Returns the faults found, one line each; empty when the headers are right.
std::vector<std::string> headerFaults(const Bytes& file) {
  std::vector<std::string> faults;
  if (file.size() != 49206) {
    faults.push_back("file size: expected 49206 bytes, found " + std::to_string(file.size()));
  }
  if (file.size() < 54) {
    faults.push_back("file too short to hold the two headers");
    return faults;
  }
  for (const Field& f : kFields) {
    const std::uint32_t seen = readLE(file, f.offset, f.width);
    if (seen != f.expected) {
      // Shown signed too: a negative biHeight (top-down rows) is a likely slip.
      char found[48];
      std::snprintf(
          found, sizeof found, "%lld (0x%0*X)",
          f.width == 4 ? static_cast<long long>(static_cast<std::int32_t>(seen)) : static_cast<long long>(seen),
          f.width * 2, static_cast<unsigned>(seen));
      faults.push_back(std::string(f.name) + " at offset " + std::to_string(f.offset) + ": expected " +
                       std::to_string(f.expected) + ", found " + found);
    }
  }
  // The ground is white: the four corner pixels (this holds for any file of the right size).
  if (file.size() == 49206) {
    for (const auto& [row, col] : {std::pair{0, 0}, {0, 127}, {127, 0}, {127, 127}}) {
      const std::size_t at = 54 + static_cast<std::size_t>(row) * 384 + col * 3;
      if (file[at] != 255 || file[at + 1] != 255 || file[at + 2] != 255) {
        faults.push_back("corner pixel (row " + std::to_string(row) + ", column " + std::to_string(col) +
                         " of the stored rows) is not white");
      }
    }
  }
  return faults;
}

// Offset of the first byte where the two differ (the shorter length if one is a prefix), or nothing.
std::optional<std::size_t> firstDifference(const Bytes& a, const Bytes& b) {
  const auto [ia, ib] = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
  if (ia == a.end() && ib == b.end()) return std::nullopt;
  return static_cast<std::size_t>(ia - a.begin());
}

std::optional<Bytes> readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool writeFile(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out.flush());
}

int checkIdentical(const std::string& path) {
  const auto file = readFile(path);
  if (!file) {
    std::fprintf(stderr, "robot_icon: cannot read %s\n", path.c_str());
    return 1;
  }
  const Bytes want = iconFile();
  if (const auto at = firstDifference(want, *file)) {
    std::fprintf(stderr,
                 "robot_icon: %s differs from the generated icon at offset %zu (%zu bytes, expected %zu); "
                 "regenerate it with robot_icon %s\n",
                 path.c_str(), *at, file->size(), want.size(), path.c_str());
    return 1;
  }
  std::printf("%s matches the generated icon (%zu bytes)\n", path.c_str(), file->size());
  return 0;
}

int checkHeader(const std::string& path) {
  const auto file = readFile(path);
  if (!file) {
    std::fprintf(stderr, "robot_icon: cannot read %s\n", path.c_str());
    return 1;
  }
  const auto faults = headerFaults(*file);
  for (const auto& f : faults) std::fprintf(stderr, "robot_icon: %s: %s\n", path.c_str(), f.c_str());
  if (!faults.empty()) return 1;
  std::printf("%s: headers hold the agreed values\n", path.c_str());
  return 0;
}

// Each check must reject the fault it exists for, and name it.
int selfTest() {
  int failures = 0;
  auto expect = [&](bool ok, const std::string& what) {
    if (!ok) {
      std::fprintf(stderr, "self-test FAILED: %s\n", what.c_str());
      ++failures;
    }
  };
  const Bytes good = iconFile();
  expect(headerFaults(good).empty(), "the generated icon passes the header check");
  expect(!firstDifference(good, iconFile()), "two runs draw the same bytes");

  // Every header field, wrong by one in its lowest byte, is reported by name.
  for (const Field& f : kFields) {
    Bytes bad = good;
    bad[f.offset] ^= 1;
    const auto faults = headerFaults(bad);
    const bool named = faults.size() == 1 && faults[0].rfind(f.name, 0) == 0;
    expect(named, std::string("a wrong ") + f.name + " is reported, and only it");
    expect(firstDifference(good, bad) == f.offset, std::string("the first difference is at ") + f.name);
  }

  // Whole-file faults: (what, mutate, offset of the first difference).
  struct Case {
    const char* what;
    std::function<void(Bytes&)> mutate;
    std::size_t firstDiff;
  };
  const Case cases[] = {
      {"one byte short", [](Bytes& b) { b.pop_back(); }, 49205},
      {"one byte extra", [](Bytes& b) { b.push_back(0); }, 49206},
      {"cut inside the headers", [](Bytes& b) { b.resize(30); }, 30},
      {"a dark corner pixel", [](Bytes& b) { b[54] = 0; }, 54},
      {"one pixel changed in the middle", [](Bytes& b) { b[54 + 64 * 384 + 64 * 3 + 1] ^= 0x10; },
       54 + 64 * 384 + 64 * 3 + 1},
  };
  for (const Case& c : cases) {
    Bytes bad = good;
    c.mutate(bad);
    expect(firstDifference(good, bad) == c.firstDiff, std::string("byte comparison locates: ") + c.what);
  }
  expect(!headerFaults([&] {
            Bytes b = good;
            b.pop_back();
            return b;
          }())
              .empty(),
         "a short file fails the header check");
  expect(!headerFaults([&] {
            Bytes b = good;
            b.resize(30);
            return b;
          }())
              .empty(),
         "a cut header fails the header check");
  expect(!headerFaults([&] {
            Bytes b = good;
            b[54 + 127 * 384 + 127 * 3] = 0;
            return b;
          }())
              .empty(),
         "a dark corner fails the header check");

  // The picture itself: white ground, a blue eye, grey metal, dark outlines.
  auto pixel = [&](int row, int col) {  // top-down row
    const std::size_t at = 54 + static_cast<std::size_t>(127 - row) * 384 + col * 3;
    return Rgb{double(good[at + 2]), double(good[at + 1]), double(good[at])};
  };
  const Rgb eye = pixel(44, 58);
  expect(eye.b > 200 && eye.r < 80, "the eye is blue");
  const Rgb head = pixel(25, 40);
  expect(head.r > 120 && head.r < 230 && std::abs(head.r - head.b) < 30, "the head is grey");
  const Rgb hand = pixel(27, 18);
  expect(hand.r > 120 && std::abs(hand.r - hand.b) < 30, "the raised hand is grey");

  if (failures == 0) std::printf("self-test passed\n");
  return failures == 0 ? 0 : 1;
}

int usage() {
  std::fprintf(stderr,
               "usage: robot_icon OUT.bmp\n"
               "       robot_icon --check FILE.bmp\n"
               "       robot_icon --check-header FILE.bmp\n"
               "       robot_icon --self-test\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 1 && args[0] == "--self-test") return selfTest();
  if (args.size() == 2 && args[0] == "--check") return checkIdentical(args[1]);
  if (args.size() == 2 && args[0] == "--check-header") return checkHeader(args[1]);
  if (args.size() == 1 && !args[0].starts_with("-")) {
    if (!writeFile(args[0], iconFile())) {
      std::fprintf(stderr, "robot_icon: cannot write %s\n", args[0].c_str());
      return 1;
    }
    return 0;
  }
  return usage();
}
