#pragma once
// The form checked against the library's own classes, which formc knows
// as the program will: every child's class, every property's name and the
// kind of its value. The form's own class is the program's, unknown here:
// it is taken as a form that publishes whatever handler the form names
// (the generated C++ checks those against the class, member_checks.h).

#include <string>

#include "gui/core/stream/stored_object.h"
#include "tools/formc/form_parser.h"

namespace formc {

// Throws ParseError at the first fault: file:line:column: message.
void CheckLibraryClasses(const gui::stream::StoredObject& root, const ObjectPlaces& places, const std::string& file);

}  // namespace formc
