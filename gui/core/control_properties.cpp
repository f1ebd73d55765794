// A control's state as it crosses the seam: typed values by key.
#include <algorithm>
#include <utility>

#include "gui/core/backend.h"

namespace gui {

void ControlDescription::Set(PropertyKey key, PropertyValue value) {
  const auto at = std::find_if(properties.begin(), properties.end(),
                               [key](const ControlProperty& property) { return property.key == key; });
  if (at == properties.end()) {
    properties.push_back({key, std::move(value)});
  } else {
    at->value = std::move(value);
  }
}

}  // namespace gui
