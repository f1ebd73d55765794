// Tests of the Win32 back end: the program's main window on a screen of the
// pixels per inch this run was started with (TEST_SCREEN_PIXELS_PER_INCH;
// 96 without it). The stored layout is made at 96: on a 144 screen every
// size is half as large again, and the texts, drawn in the system's font at
// that resolution, must still fit their controls.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/win32_backend/main_form_fixture.h"

namespace {

using namespace gui;
using namespace gui::backend_test;

int ExpectedPixelsPerInch() {
  const char* value = std::getenv("TEST_SCREEN_PIXELS_PER_INCH");
  if (value == nullptr || *value == '\0') return 96;
  char* end = nullptr;
  const long parsed = std::strtol(value, &end, 10);
  if (*end != '\0' || parsed <= 0 || parsed > 1000) {
    ADD_FAILURE() << "TEST_SCREEN_PIXELS_PER_INCH is \"" << value << "\", not a number of pixels per inch";
    return 96;
  }
  return static_cast<int>(parsed);
}

int ScreenPixelsPerInch() {
  const HDC screen = GetDC(nullptr);
  const int pixels_per_inch = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  return pixels_per_inch;
}

struct Box {
  LONG left = 0, top = 0, width = 0, height = 0;
};

Box BoxOf(const RECT& r) { return {r.left, r.top, r.right - r.left, r.bottom - r.top}; }

// A control's place on its form's client area.
Box BoundsOnParent(HWND control) {
  RECT bounds{};
  GetWindowRect(control, &bounds);
  MapWindowPoints(HWND_DESKTOP, GetParent(control), reinterpret_cast<POINT*>(&bounds), 2);
  return BoxOf(bounds);
}

RECT ClientOf(HWND window) {
  RECT client{};
  GetClientRect(window, &client);
  return client;
}

// The size of a control's text drawn in the control's own font.
struct TextExtent {
  bool has_font = false;
  LONG font_height = 0;  // the font's cell height (tmHeight)
  LONG font_size = 0;    // its height as created (lfHeight)
  SIZE text{};
};

TextExtent TextExtentIn(HWND control) {
  TextExtent extent;
  const std::wstring text = TextOf(control);
  const auto font = reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0));
  extent.has_font = font != nullptr;
  LOGFONTW described{};
  if (font != nullptr && GetObjectW(font, sizeof described, &described) == sizeof described) {
    extent.font_size = described.lfHeight;
  }
  const HDC dc = GetDC(control);
  const HGDIOBJ old = SelectObject(dc, font != nullptr ? font : GetStockObject(SYSTEM_FONT));
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  extent.font_height = metrics.tmHeight;
  GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent.text);
  SelectObject(dc, old);
  ReleaseDC(control, dc);
  return extent;
}

// The height of the system's message font at the screen's resolution (lfHeight).
LONG MessageFontSize() {
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
  return metrics.lfMessageFont.lfHeight;
}

std::string Describe(const Box& b) {
  return std::to_string(b.left) + "," + std::to_string(b.top) + " " + std::to_string(b.width) + "x" +
         std::to_string(b.height);
}

TEST(ScreenDpi, MainWindowIsScaledForTheScreen) {
  const int dpi = ExpectedPixelsPerInch();
  // A harness that did not give the screen this resolution fails here, not
  // by passing a test of 96 pixels per inch again.
  ASSERT_EQ(ScreenPixelsPerInch(), dpi) << "the screen's pixels per inch (GetDeviceCaps LOGPIXELSY) are not the ones "
                                           "this run was started with";

  MainFormFixture f;
  TFormMain& form = *f.form;
  // As stored, before the window exists.
  const SIZE stored_client{form.ClientWidth(), form.ClientHeight()};
  struct Control {
    const char* name;
    const TControl* control;
  };
  const Control controls[] = {{"button", form.BtnTest}, {"notice", form.LabelCopyright}, {"log", form.mLogger}};
  Box stored[3];
  for (int i = 0; i < 3; ++i) {
    const TControl* c = controls[i].control;
    ASSERT_NE(c, nullptr) << controls[i].name << " missing from the stored form";
    stored[i] = {c->Left(), c->Top(), c->Width(), c->Height()};
  }
  auto scaled = [dpi](LONG stored_pixels) { return static_cast<LONG>(MulDiv(stored_pixels, dpi, 96)); };

  f.Create();

  // Read while the window shows, as the person sees it.
  RECT client{}, frame{}, button_client{}, notice_client{};
  Box bounds[3];
  TextExtent button_text, notice_text;
  std::wstring button_caption, notice_caption;
  SIZE small_icon{}, big_icon{};
  f.ShowAndLook([&] {
    const HWND main = f.Main();
    client = ClientOf(main);
    GetWindowRect(main, &frame);
    for (int i = 0; i < 3; ++i) bounds[i] = BoundsOnParent(MainFormFixture::Handle(*controls[i].control));
    const HWND button = MainFormFixture::Handle(*form.BtnTest);
    const HWND notice = MainFormFixture::Handle(*form.LabelCopyright);
    button_client = ClientOf(button);
    notice_client = ClientOf(notice);
    button_caption = TextOf(button);
    notice_caption = TextOf(notice);
    button_text = TextExtentIn(button);
    notice_text = TextExtentIn(notice);
    small_icon = IconSize(main, ICON_SMALL);
    big_icon = IconSize(main, ICON_BIG);
  });

  const std::string at = " at " + std::to_string(dpi) + " pixels per inch";

  EXPECT_EQ(client.right, scaled(stored_client.cx)) << "client width" << at;
  EXPECT_EQ(client.bottom, scaled(stored_client.cy)) << "client height" << at;
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(bounds[i].left, scaled(stored[i].left)) << controls[i].name << " left" << at;
    EXPECT_EQ(bounds[i].top, scaled(stored[i].top)) << controls[i].name << " top" << at;
    EXPECT_EQ(bounds[i].width, scaled(stored[i].width)) << controls[i].name << " width" << at;
    EXPECT_EQ(bounds[i].height, scaled(stored[i].height)) << controls[i].name << " height" << at;
  }

  // The program's own texts, each within its control in the control's font.
  EXPECT_EQ(button_caption, std::wstring(L"TEST THIS"));
  EXPECT_EQ(notice_caption, std::wstring(L"Copyright (c) 2026, Win64 application test authors."));
  EXPECT_TRUE(button_text.has_font) << "the button draws in the system font, not the message font" << at;
  EXPECT_TRUE(notice_text.has_font) << "the notice draws in the system font, not the message font" << at;
  // Texts grow with the screen: a font made for 96 would fit anywhere, and be too small to read.
  const LONG message_font_size = MessageFontSize();
  EXPECT_EQ(button_text.font_size, message_font_size) << "the button's font is not the message font" << at;
  EXPECT_EQ(notice_text.font_size, message_font_size) << "the notice's font is not the message font" << at;
  // A push button draws its edge inside its client area; the text goes within it.
  const LONG edge_x = GetSystemMetrics(SM_CXEDGE);
  const LONG edge_y = GetSystemMetrics(SM_CYEDGE);
  EXPECT_LE(button_text.text.cx, button_client.right - 2 * edge_x) << "\"TEST THIS\" wider than its button" << at;
  EXPECT_LE(button_text.text.cy, button_client.bottom - 2 * edge_y) << "\"TEST THIS\" taller than its button" << at;
  EXPECT_LE(notice_text.text.cx, notice_client.right) << "the notice wider than its label" << at;
  EXPECT_LE(notice_text.text.cy, notice_client.bottom) << "the notice taller than its label" << at;

  // Centred on the screen, from its outer size at this resolution.
  const LONG frame_width = frame.right - frame.left;
  const LONG frame_height = frame.bottom - frame.top;
  EXPECT_EQ(frame.left, (GetSystemMetrics(SM_CXSCREEN) - frame_width) / 2) << "window left" << at;
  EXPECT_EQ(frame.top, (GetSystemMetrics(SM_CYSCREEN) - frame_height) / 2) << "window top" << at;

  // The title bar shows the small icon at the size the system draws it, not a
  // 96 pixels per inch picture stretched.
  EXPECT_EQ(small_icon.cx, GetSystemMetrics(SM_CXSMICON)) << "small icon width" << at;
  EXPECT_EQ(small_icon.cy, GetSystemMetrics(SM_CYSMICON)) << "small icon height" << at;

  // What was seen, for the record.
  std::printf("at %d pixels per inch on a %dx%d screen: client %ldx%ld, window %s\n", dpi,
              GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), client.right, client.bottom,
              Describe(BoxOf(frame)).c_str());
  for (int i = 0; i < 3; ++i) std::printf("  %s %s\n", controls[i].name, Describe(bounds[i]).c_str());
  std::printf("  message font height %ld\n", message_font_size);
  std::printf("  button text %ldx%ld in a client %ldx%ld (font height %ld, cell %ld)\n", button_text.text.cx,
              button_text.text.cy, button_client.right, button_client.bottom, button_text.font_size,
              button_text.font_height);
  std::printf("  notice text %ldx%ld in a client %ldx%ld (font height %ld, cell %ld)\n", notice_text.text.cx,
              notice_text.text.cy, notice_client.right, notice_client.bottom, notice_text.font_size,
              notice_text.font_height);
  std::printf("  small icon %ldx%ld (SM_CXSMICON %d), big icon %ldx%ld (SM_CXICON %d)\n", small_icon.cx, small_icon.cy,
              GetSystemMetrics(SM_CXSMICON), big_icon.cx, big_icon.cy, GetSystemMetrics(SM_CXICON));
  std::fflush(stdout);
}

}  // namespace
