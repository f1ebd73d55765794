// Tests of the Win32 back end, on real windows: the title bar's icons from the
// form's picture, the application's icon from MAINICON or the system's default.
#include <windows.h>

#include <commctrl.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "gui/backends/win32/win32_text.h"
#include "gui/core/application.h"
#include "gui/core/controls.h"
#include "gui/core/error.h"
#include "gui/core/form.h"
#include "gui/core/resources.h"
#include "tests/win32_backend/backend_fixture.h"

namespace {

using namespace gui;
using namespace gui::backend_test;

std::vector<std::uint8_t> IconPixels(HICON icon, int& width, int& height) {
  ICONINFO info{};
  if (!GetIconInfo(icon, &info)) return {};
  BITMAP bitmap{};
  GetObjectW(info.hbmColor, sizeof bitmap, &bitmap);
  width = bitmap.bmWidth;
  height = bitmap.bmHeight;
  BITMAPINFO format{};
  format.bmiHeader.biSize = sizeof format.bmiHeader;
  format.bmiHeader.biWidth = width;
  format.bmiHeader.biHeight = -height;
  format.bmiHeader.biPlanes = 1;
  format.bmiHeader.biBitCount = 32;
  format.bmiHeader.biCompression = BI_RGB;
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
  const HDC screen = GetDC(nullptr);
  GetDIBits(screen, info.hbmColor, 0, static_cast<UINT>(height), pixels.data(), &format, DIB_RGB_COLORS);
  ReleaseDC(nullptr, screen);
  DeleteObject(info.hbmColor);
  DeleteObject(info.hbmMask);
  return pixels;
}

// A square BMP file image (side a multiple of 4: rows need no padding), red
// on top, blue below: a picture drawn bottom row first would be upside down.
// The file holds it bottom row first.
std::vector<std::uint8_t> RedOverBlueBmp(int side) {
  const std::size_t row = static_cast<std::size_t>(side) * 3;
  std::vector<std::uint8_t> file(54 + row * static_cast<std::size_t>(side));
  auto put32 = [&](std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) file[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
  };
  file[0] = 'B', file[1] = 'M';
  put32(2, static_cast<std::uint32_t>(file.size()));
  put32(10, 54);
  put32(14, 40);
  put32(18, static_cast<std::uint32_t>(side));
  put32(22, static_cast<std::uint32_t>(side));
  file[26] = 1;
  file[28] = 24;
  for (int y = 0; y < side; ++y) {  // y counts from the bottom row
    const bool red = y >= side / 2;
    for (int x = 0; x < side; ++x) {
      std::uint8_t* pixel = &file[54 + static_cast<std::size_t>(y) * row + static_cast<std::size_t>(x) * 3];
      pixel[0] = red ? 0 : 255;
      pixel[2] = red ? 255 : 0;
    }
  }
  return file;
}

// `icon` shows RedOverBlueBmp at `side` x `side`.
void CheckRedOverBlue(HICON icon, int side, const std::string& name) {
  EXPECT_TRUE(icon != nullptr) << name;
  if (icon == nullptr) return;
  int width = 0, height = 0;
  const std::vector<std::uint8_t> pixels = IconPixels(icon, width, height);
  EXPECT_EQ(width, side) << name;
  EXPECT_EQ(height, side) << name;
  if (pixels.empty()) return;
  auto at = [&](int x, int y) { return &pixels[static_cast<std::size_t>((y * width + x) * 4)]; };
  EXPECT_EQ(static_cast<int>(at(0, 0)[2]), 255) << name + ": red in the top left corner";
  EXPECT_EQ(static_cast<int>(at(0, 0)[0]), 0) << name + ": no blue in the top left corner";
  EXPECT_EQ(static_cast<int>(at(width - 1, height - 1)[0]), 255) << name + ": blue in the bottom right corner";
  EXPECT_EQ(static_cast<int>(at(width - 1, height - 1)[2]), 0) << name + ": no red in the bottom right corner";
}

HICON IconOf(HWND window, WPARAM which) { return reinterpret_cast<HICON>(SendMessageW(window, WM_GETICON, which, 0)); }

TEST(TitleBarIcons, ShowTheFormsPicture) {
  Fixture f;
  const int side = 4 * GetSystemMetrics(SM_CXSMICON);
  // The form takes its icon as stored: a byte count, then a BMP file.
  const std::vector<std::uint8_t> file = RedOverBlueBmp(side);
  std::vector<std::uint8_t> data(4);
  for (int i = 0; i < 4; ++i) data[i] = static_cast<std::uint8_t>(file.size() >> (8 * i));
  data.insert(data.end(), file.begin(), file.end());
  f.form->SetIconData(data);
  f.Create();
  CheckRedOverBlue(IconOf(f.Main(), ICON_BIG), side, "big icon");
  CheckRedOverBlue(IconOf(f.Main(), ICON_SMALL), GetSystemMetrics(SM_CXSMICON), "small icon");
}

// The taskbar entry's icon is the application's, set by Initialize: the
// "MAINICON" resource when there is one, else the system's default icon,
// never the main window's.
TEST(ApplicationIcon, IsMainIconOrTheSystemDefault) {
  const int side = 2 * GetSystemMetrics(SM_CXSMICON);
  static const std::vector<std::uint8_t> main_icon = RedOverBlueBmp(side);
  // In this order: the resource list only grows.
  for (const bool registered : {false, true}) {
    const std::string name = registered ? "MAINICON registered" : "no MAINICON";
    if (registered) LazarusResources().Add("MAINICON", "BMP", main_icon);
    std::vector<std::string> errors;
    Win32Backend* backend = nullptr;
    TApplication application([&]() -> std::unique_ptr<Backend> {
      auto made = std::make_unique<Win32Backend>([&](const std::string& message) { errors.push_back(message); });
      backend = made.get();
      return made;
    });
    application.SetTitle("Icon test");
    application.Initialize();
    const HWND window = backend->ApplicationHandle();
    if (registered) {
      CheckRedOverBlue(IconOf(window, ICON_BIG), side, name + ": big icon");
      CheckRedOverBlue(IconOf(window, ICON_SMALL), GetSystemMetrics(SM_CXSMICON), name + ": small icon");
    } else {
      const auto id = reinterpret_cast<LPCWSTR>(IDI_APPLICATION);
      EXPECT_TRUE(IconOf(window, ICON_BIG) != nullptr) << name + ": big icon";
      EXPECT_EQ(IconOf(window, ICON_BIG), LoadIconW(nullptr, id)) << name + ": big icon";
      EXPECT_EQ(IconOf(window, ICON_SMALL),
                static_cast<HICON>(LoadImageW(nullptr, id, IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                              GetSystemMetrics(SM_CYSMICON), LR_SHARED)))
          << name + ": small icon";
    }

    // Showing a main window with an icon of its own leaves the application's.
    const HICON big_before = IconOf(window, ICON_BIG);
    TForm form;
    form.SetCaption("Icon form");
    form.SetClientWidth(100);
    form.SetClientHeight(100);
    std::vector<std::uint8_t> data(4);
    const std::vector<std::uint8_t> other = RedOverBlueBmp(2 * side);
    for (int i = 0; i < 4; ++i) data[i] = static_cast<std::uint8_t>(other.size() >> (8 * i));
    data.insert(data.end(), other.begin(), other.end());
    form.SetIconData(data);
    form.CreateWindowAndControls(*backend);
    const HWND main = static_cast<FormWindow&>(*form.Window()).Handle();
    Script script({[&] {
      EXPECT_EQ(IconOf(window, ICON_BIG), big_before) << name + ": application icon while the main window shows";
      PostMessageW(main, WM_CLOSE, 0, 0);
    }});
    script.Start(main);
    RunForm(*backend, form);
    EXPECT_EQ(script.StepsRun(), static_cast<std::size_t>(1)) << name + ": steps run";
    for (const std::string& error : errors) ADD_FAILURE() << name + ": the back end showed a failure: " + error;
  }
}

}  // namespace
