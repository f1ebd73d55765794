/*
 * Makes Windows icons from a form's stored BGR picture. MakeIcon copies the picture into a 32-bit
 * top-down DIB section with full alpha, pairs it with an all-zero monochrome mask, and hands both
 * to CreateIconIndirect. MakeWindowIcons makes the big icon at the picture's own size and the
 * small one at the system's small-icon size for the given resolution. Icon and the local GdiBitmap
 * each free their handle when destroyed, so both bitmaps are deleted when MakeIcon returns while
 * the icon lives on with its caller.
 */
#include "gui/backends/win32/win32_icon.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "gui/backends/win32/bitmap_scale.h"
#include "gui/backends/win32/win32_dpi.h"
#include "gui/backends/win32/win32_error.h"
#include "gui/core/error.h"

namespace gui::win32 {

Icon::~Icon() {
  if (handle_ != nullptr) DestroyIcon(handle_);
}

Icon& Icon::operator=(Icon&& other) noexcept {
  if (this != &other) {
    // The icon held before is destroyed before the other's is taken; the self check keeps a
    // self-move from destroying the handle it would then keep.
    if (handle_ != nullptr) DestroyIcon(handle_);
    handle_ = other.handle_;
    other.handle_ = nullptr;
  }
  return *this;
}

namespace {

// A GDI bitmap freed with this object.
class GdiBitmap {
 public:
  // A null handle is allowed, so a failed CreateDIBSection can be wrapped first and checked after.
  explicit GdiBitmap(HBITMAP handle) : handle_(handle) {}
  ~GdiBitmap() {
    if (handle_ != nullptr) DeleteObject(handle_);
  }
  GdiBitmap(const GdiBitmap&) = delete;
  GdiBitmap& operator=(const GdiBitmap&) = delete;
  HBITMAP Handle() const { return handle_; }

 private:
  HBITMAP handle_;
};

}  // namespace

Icon MakeIcon(const Bitmap& picture) {
  // Counted in size_t so that width times height cannot overflow int; a side of zero or less is
  // rejected below before the count matters.
  const std::size_t pixels = static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height);
  if (picture.width <= 0 || picture.height <= 0 || picture.bgr.size() != pixels * 3) {
    throw Error("icon picture of " + std::to_string(picture.width) + " x " + std::to_string(picture.height) +
                " pixels holds " + std::to_string(picture.bgr.size()) + " bytes");
  }

  // 32 bits with full alpha: the icon is opaque and needs no mask to be drawn.
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = picture.width;
  info.bmiHeader.biHeight = -picture.height;  // top row first, as the picture holds it
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  GdiBitmap color(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
  if (color.Handle() == nullptr || bits == nullptr) {
    ThrowLastError("window icon: cannot make its " + std::to_string(picture.width) + " x " +
                   std::to_string(picture.height) + " picture: CreateDIBSection failed");
  }
  // Each 3-byte BGR pixel becomes 4 bytes in the same order, alpha last; for example pixel 2 reads
  // bgr[6..8] and writes out[8..11].
  auto* out = static_cast<std::uint8_t*>(bits);
  for (std::size_t i = 0; i < pixels; ++i) {
    out[i * 4 + 0] = picture.bgr[i * 3 + 0];
    out[i * 4 + 1] = picture.bgr[i * 3 + 1];
    out[i * 4 + 2] = picture.bgr[i * 3 + 2];
    out[i * 4 + 3] = 255;
  }
  GdiFlush();

  // An all-zero mask: every pixel shows the picture.
  const std::size_t mask_row_bytes = (static_cast<std::size_t>(picture.width) + 15) / 16 * 2;
  const std::vector<std::uint8_t> mask_bits(mask_row_bytes * static_cast<std::size_t>(picture.height), 0);
  GdiBitmap mask(CreateBitmap(picture.width, picture.height, 1, 1, mask_bits.data()));
  if (mask.Handle() == nullptr) ThrowLastError("window icon: cannot make its mask: CreateBitmap failed");

  ICONINFO icon_info{};
  icon_info.fIcon = TRUE;
  icon_info.hbmMask = mask.Handle();
  icon_info.hbmColor = color.Handle();
  // From here the Icon owns the handle; the mask and color bitmaps are deleted on return either
  // way.
  Icon icon(CreateIconIndirect(&icon_info));
  if (icon.Handle() == nullptr) ThrowLastError("window icon: cannot be made: CreateIconIndirect failed");
  return icon;
}

WindowIcons MakeWindowIcons(const Bitmap& picture, int pixels_per_inch) {
  WindowIcons icons;
  icons.big = MakeIcon(picture);
  const int width = SystemMetricFor(SM_CXSMICON, pixels_per_inch);
  const int height = SystemMetricFor(SM_CYSMICON, pixels_per_inch);
  // Scaled only when the small-icon size differs from the picture's; a picture already at that
  // size is used as it is.
  icons.small =
      MakeIcon(width == picture.width && height == picture.height ? picture : ScaleBoxFilter(picture, width, height));
  return icons;
}

void SetWindowIcons(HWND window, const WindowIcons& icons) {
  SendMessageW(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icons.big.Handle()));
  SendMessageW(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icons.small.Handle()));
}

}  // namespace gui::win32
