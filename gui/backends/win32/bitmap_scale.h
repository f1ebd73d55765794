#pragma once
// Picture scaling for icons: the window system's own stretching drops pixels,
// which turns a detailed picture into noise at 16 x 16.

#include "gui/core/bitmap.h"

namespace gui::win32 {

// `source` at width x height, each target pixel the average of the source
// area it covers (partly covered source pixels count by the part covered).
// Throws Error for an empty or inconsistent picture or size.
Bitmap ScaleBoxFilter(const Bitmap& source, int width, int height);

}  // namespace gui::win32
