#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace formc {

// `text` as a C++ string literal of plain characters, escaping what the
// language needs (octal escapes for the rest).
std::string CppLiteral(const std::string& text);

// The first line of every file formc generates from the form file
// `source_name`.
std::string GeneratedFrom(const std::string& source_name);

// C++ that includes no header and defines the stored form's record, in the
// program file's form section, as the array gui::stored_forms::`class_name`
// (the root object's class, a name C++ takes: cpp_names.h), one per form
// class in a program. Compiled alone, it costs the compiler the bytes and
// nothing else.
std::string EmitRecord(std::span<const std::uint8_t> stream, const std::string& class_name);

// C++ that registers the record EmitRecord defines (declared here) in
// LazarusResources, as form data under `class_name`, when the program's
// modules start.
std::string EmitRegistration(std::span<const std::uint8_t> stream, const std::string& class_name);

}  // namespace formc
