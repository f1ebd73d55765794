#pragma once
// The application's own icon (its taskbar entry, its place in the window
// switcher), apart from any window's icon.

#include <optional>

#include "gui/core/bitmap.h"
#include "gui/core/resources.h"

namespace gui {

// The resource that holds the application's icon: a whole BMP file image
// (24 bits per pixel, uncompressed), registered under any kind.
inline constexpr const char* kApplicationIconResource = "MAINICON";

// The picture of the "MAINICON" resource, or nothing when none is registered
// (the application then shows the system's default icon). Throws
// gui::Error naming the resource when its content is no such picture.
std::optional<Bitmap> ReadApplicationIcon(const TLResourceList& resources);

}  // namespace gui
