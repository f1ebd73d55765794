#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace formc {

// `text` as a C++ string literal of plain characters, escaping what the
// language needs (octal escapes for the rest).
std::string CppLiteral(const std::string& text);

// C++ source that holds `stream` and registers it in LazarusResources, as
// form data under the root object's class name `class_name`, when the
// program's modules start. `source_name` is the form file it came from.
std::string EmitRegistration(std::span<const std::uint8_t> stream, const std::string& class_name,
                             const std::string& source_name);

}  // namespace formc
