#pragma once
// Where a program file built with formc's C++ carries its stored forms, so
// that `formc dump` finds the one the program loads by its name, not by
// guessing: the section named kFormSection holds one record per form,
// placed there by the generated C++ (one record per file, aligned to and
// padded to kRecordAlignment bytes, so that the linker puts them end to end):
//
//   "FORM"          4 bytes, the record's signature
//   name size       uint32, little-endian
//   stream size     uint32, little-endian
//   name            the name the program registers the form under
//   stream          the stored form, "TPF0" to the end of its root object
//   zero bytes      up to the next multiple of kRecordAlignment
//
// A record starts where the one before ends, past any zero bytes the
// linker adds to align it; after the last, the section holds only zero
// bytes. In a PE file the section's name is padded with zeros to 8 bytes.

#include <cstddef>
#include <string_view>

namespace formc {

constexpr std::string_view kFormSection = ".forms";
constexpr std::string_view kRecordSignature = "FORM";
constexpr std::size_t kRecordHeaderSize = 12;
constexpr std::size_t kRecordAlignment = 16;

}  // namespace formc
