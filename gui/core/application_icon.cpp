/*
 * Finds the application icon resource and decodes it with ReadBmp, returning nothing when none is
 * registered.
 */
#include "gui/core/application_icon.h"

#include <string>

#include "gui/core/error.h"

namespace gui {

std::optional<Bitmap> ReadApplicationIcon(const TLResourceList& resources) {
  const TLResource* resource = resources.Find(kApplicationIconResource);
  if (resource == nullptr) return std::nullopt;
  try {
    return ReadBmp(resource->content);
  } catch (const Error& e) {
    // Rethrows a decoding failure with the resource's name ahead of ReadBmp's reason.
    throw Error(std::string("The application icon \"") + kApplicationIconResource +
                "\" is not a usable picture: " + e.what());
  }
}

}  // namespace gui
