#pragma once
// C++ that defines the program's form class's StaticClass() from the form:
// a published field for every component, a published handler for every
// event the form binds, and the class's registration. Each name is first
// checked against the class (the class itself a form, each field public and
// a pointer to the component's class or a base, each handler public and
// `void (gui::TObject*)`) at the form's own line and column (#line), so
// that the compiler names the form's place, once per mistake:
// hello.form:17:15: error: static assertion failed: THello has no public
// handler 'BtnGreetClik' ...
//
// The C++ is compiled after the header that declares the class (compile_form()
// writes a file that includes both).

#include <string>

#include "gui/core/stream/stored_object.h"
#include "tools/formc/form_parser.h"

namespace formc {

// Throws ParseError at the root object's class when C++ cannot take its
// name as written; `form_path` as for EmitFormClass.
void RequireCppClassName(const gui::stream::StoredObject& root, const ObjectPlaces& places,
                         const std::string& form_path);

// `form_path` is how the compiler names the form in its messages. Throws
// ParseError at a name C++ cannot take as written (cpp_names.h).
std::string EmitFormClass(const gui::stream::StoredObject& root, const ObjectPlaces& places,
                          const std::string& form_path);

}  // namespace formc
