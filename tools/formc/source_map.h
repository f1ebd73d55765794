#pragma once
// Where each object, property and value of a form description is in its
// text, so that a fault found in the stored form (at a byte of the stream)
// can be shown at its place in the description.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "gui/core/stream/stored_object.h"

namespace formc {

struct SourcePosition {
  int line = 1;
  int column = 1;
  friend bool operator==(const SourcePosition&, const SourcePosition&) = default;
};

struct PropertySource {
  std::string name;
  SourcePosition name_at;
  SourcePosition value_at;
};

// An object as ParseForm reads it: its properties and children in the order
// the stored form holds them.
struct ObjectSource {
  SourcePosition at;  // of the object's name
  std::vector<PropertySource> properties;
  std::vector<ObjectSource> children;
};

// Maps a description that ParseForm accepted.
ObjectSource MapSource(std::string_view text);

// The place in the description of the stream byte `offset`, given the
// stored form compiled from it as ReadStream reads it back (with offsets):
// the property value, property name or object starting there, or else the
// last of them that starts before it.
SourcePosition FindSource(const ObjectSource& source, const gui::stream::StoredObject& stored, std::size_t offset);

}  // namespace formc
