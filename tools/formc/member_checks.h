#pragma once
// C++ that checks the form's names against the program's form class where
// the class is declared: the class itself, a public field for every child
// and a public handler for every event the form binds. Each check stands at
// the form's own line and column (#line), so that the compiler names the
// form's place: hello.form:17:15: error: static assertion failed:
// THello has no public handler 'BtnGreetClik' ...
//
// The checks are compiled only where GUI_FORM_CLASS_CHECKS is defined, in a
// file that includes the class's header first (compile_form() writes one);
// the registration compiles alone as well.

#include <string>

#include "gui/core/stream/stored_object.h"
#include "tools/formc/form_parser.h"

namespace formc {

// `form_path` is how the compiler names the form in its messages.
std::string EmitMemberChecks(const gui::stream::StoredObject& root, const ObjectPlaces& places,
                             const std::string& form_path);

}  // namespace formc
