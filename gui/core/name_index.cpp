#include "gui/core/name_index.h"

#include <algorithm>
#include <cstdint>

namespace gui {

std::size_t NameIndex::Home(std::string_view name) const {
  // FNV-1a: a multiplication a character, for names of a few dozen.
  std::uint64_t hash = 14695981039346656037U;
  for (const char c : name) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211U;
  return static_cast<std::size_t>(hash) & (slots_.size() - 1);
}

void NameIndex::Place(const Entry& entry) {
  std::size_t slot = Home(entry.name);
  while (slots_[slot].place != kFree) slot = Next(slot);
  slots_[slot] = entry;
}

void NameIndex::Add(std::string_view name) {
  if (2 * (count_ + 1) > slots_.size()) {
    std::vector<Entry> old(std::max<std::size_t>(8, 2 * slots_.size()));
    old.swap(slots_);
    for (const Entry& entry : old) {
      if (entry.place != kFree) Place(entry);
    }
  }
  Place({name, count_});
  ++count_;
}

std::size_t NameIndex::Find(std::string_view name) const {
  std::size_t first = count_;
  if (slots_.empty()) return first;
  for (std::size_t slot = Home(name); slots_[slot].place != kFree; slot = Next(slot)) {
    if (slots_[slot].name == name) first = std::min(first, slots_[slot].place);
  }
  return first;
}

}  // namespace gui
