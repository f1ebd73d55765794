#pragma once
// The places of a list's names, found by name in constant time: so that
// loading a form of many components does not scan its components, or its
// class's fields, once for each. A hash table of its own (open addressing,
// linear probing): small in the program, one block for a form of a handful.

#include <cstddef>
#include <string_view>
#include <vector>

namespace gui {

class NameIndex {
 public:
  // How many names were added: the place the next one takes.
  std::size_t Count() const { return count_; }
  // Adds `name` at place Count(). The index views the name, not a copy: the
  // name must stay as it is until the index is cleared.
  void Add(std::string_view name);
  // The first place of `name` (compared exactly, case and all); Count()
  // for none.
  std::size_t Find(std::string_view name) const;
  // Forgets every name, at once.
  void Clear() {
    slots_.clear();
    count_ = 0;
  }

 private:
  struct Entry {
    std::string_view name;
    std::size_t after = 0;  // the name's place plus one; 0 in a free slot
  };

  // The slot of `name`, or else the free slot where it would go.
  std::size_t Slot(std::string_view name) const;

  // Each name once, at its first place. Empty, or a power of two in size
  // and at most half full, so that every probe ends at a free slot.
  std::vector<Entry> slots_;
  std::size_t count_ = 0;
};

}  // namespace gui
