#pragma once
// Finds the stored form in a file given to `formc dump`: either the file is
// a stored form stream ("TPF0" ...), all of it, or it is a Windows program
// file ("MZ" ...) that carries one, found by its signature and read to the
// end of its root object.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "gui/core/stream/stored_object.h"

namespace formc {

struct FoundForm {
  gui::stream::StoredObject root;
  std::size_t offset;  // of "TPF0" in the file
  std::size_t size;
};

// `name` names the file in messages. Throws InputError naming the fault and
// its byte offset in the file.
FoundForm FindStoredForm(std::span<const std::uint8_t> file, const std::string& name);

}  // namespace formc
