#include "gui/core/name_index.h"

#include <algorithm>
#include <cstdint>

namespace gui {

std::size_t NameIndex::Slot(std::string_view name) const {
  // FNV-1a: a multiplication a character, for names of a few dozen.
  std::uint64_t hash = 14695981039346656037U;
  for (const char c : name) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211U;
  const std::size_t mask = slots_.size() - 1;
  std::size_t slot = static_cast<std::size_t>(hash) & mask;
  while (slots_[slot].after != 0 && slots_[slot].name != name) slot = (slot + 1) & mask;
  return slot;
}

void NameIndex::Add(std::string_view name) {
  if (2 * (count_ + 1) > slots_.size()) {
    std::vector<Entry> old(std::max<std::size_t>(8, 2 * slots_.size()));
    old.swap(slots_);
    for (const Entry& entry : old) {
      if (entry.after != 0) slots_[Slot(entry.name)] = entry;
    }
  }
  // A name added again keeps its first place.
  if (Entry& entry = slots_[Slot(name)]; entry.after == 0) entry = {name, count_ + 1};
  ++count_;
}

std::size_t NameIndex::Find(std::string_view name) const {
  // A free slot, 0 less one, is more than any count.
  return slots_.empty() ? count_ : std::min(count_, slots_[Slot(name)].after - 1);
}

}  // namespace gui
