/*
 * Keeps registered resources in one vector, searched linearly in registration order.
 */
#include "gui/core/resources.h"

namespace gui {

void TLResourceList::Add(std::string name, std::string kind, std::span<const std::uint8_t> content) {
  entries_.push_back({std::move(name), std::move(kind), content});
}

const TLResource* TLResourceList::Find(std::string_view name) const {
  for (const TLResource& entry : entries_) {
    // The first entry of that name decides: an empty one hides any later duplicate.
    if (entry.name == name) return entry.content.empty() ? nullptr : &entry;
  }
  return nullptr;
}

TLResourceList& LazarusResources() {
  static TLResourceList list;
  return list;
}

}  // namespace gui
