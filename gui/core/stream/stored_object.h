#pragma once
// The object tree that a component stream holds, before it is turned into
// live components (and after a form description is compiled).

#include <cstddef>
#include <string>
#include <vector>

#include "gui/core/stream/value.h"

namespace gui::stream {

struct StoredProperty {
  std::string name;  // dotted for a sub-object's property: "Icon.Data"
  Value value;
  std::size_t offset = 0;  // of the name's length byte

  // Offsets say where an item was read; they are not part of what it is.
  friend bool operator==(const StoredProperty& a, const StoredProperty& b) {
    return a.name == b.name && a.value == b.value;
  }
};

struct StoredObject {
  std::string class_name;
  std::string name;
  std::vector<StoredProperty> properties;  // in stored order
  std::vector<StoredObject> children;      // in creation order
  std::size_t offset = 0;                  // of the class name's length byte

  friend bool operator==(const StoredObject& a, const StoredObject& b) {
    return a.class_name == b.class_name && a.name == b.name && a.properties == b.properties && a.children == b.children;
  }
};

}  // namespace gui::stream
