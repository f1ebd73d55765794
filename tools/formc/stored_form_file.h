#pragma once
// Finds the stored form in a file given to `formc dump`: either the file is
// a stored form stream ("TPF0" ...), all of it, or it is a Windows program
// file ("MZ" ...) built with formc's C++, whose form section
// (tools/formc/form_section.h), found by its headers' section table, holds
// the forms the program registers, each under its name. Nothing else is
// looked at: a file of neither kind is refused at once, and a stored form
// anywhere else in a program file is never taken.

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

// `name` names the file in messages. In a program file that carries several
// forms, `form_name` chooses one by the name the program registers it under.
// Throws InputError naming the fault and its byte offset in the file.
FoundForm FindStoredForm(std::span<const std::uint8_t> file, const std::string& name,
                         const std::string& form_name = "");

}  // namespace formc
