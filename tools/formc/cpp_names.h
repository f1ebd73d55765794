#pragma once
// Names the generated C++ uses as written: the form's class, its
// components' names (its fields) and its handlers. A stored form may carry
// any name its format holds; C++ takes fewer.

#include <span>
#include <string>
#include <string_view>

#include "tools/formc/form_syntax.h"

namespace formc {

// What keeps `name` from being a C++ name of the program's own, said after
// the name ("is a C++ keyword"); empty when there is nothing.
std::string CppNameFault(std::string_view name);

}  // namespace formc
