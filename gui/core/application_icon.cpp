#include "gui/core/application_icon.h"

#include <stdexcept>
#include <string>

namespace gui {

std::optional<Bitmap> ReadApplicationIcon(const TLResourceList& resources) {
  const TLResource* resource = resources.Find(kApplicationIconResource);
  if (resource == nullptr) return std::nullopt;
  try {
    return ReadBmp(resource->content);
  } catch (const std::invalid_argument& e) {
    throw std::runtime_error(std::string("The application icon \"") + kApplicationIconResource +
                             "\" is not a usable picture: " + e.what());
  }
}

}  // namespace gui
