#pragma once
// LazarusResources: the process-wide list of named resources that units
// register at start-up, stored forms among them.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace gui {

struct TLResource {
  std::string name;
  std::string kind;                       // "FORMDATA" for a stored form
  std::span<const std::uint8_t> content;  // static data of the registering unit
};

class TLResourceList {
 public:
  void Add(std::string name, std::string kind, std::span<const std::uint8_t> content);
  // The entry named `name`, whatever its kind; an entry with empty content
  // counts as absent.
  const TLResource* Find(std::string_view name) const;
  const std::vector<TLResource>& Entries() const { return entries_; }

 private:
  std::vector<TLResource> entries_;
};

// Safe to use from any unit's start-up, whatever the order of start-up.
TLResourceList& LazarusResources();

}  // namespace gui
