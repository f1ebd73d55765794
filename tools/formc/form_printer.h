#pragma once
// Writes a stored form's tree as a form description, the text form
// ParseForm reads: compiled again, it gives the same stream, byte for byte.
// Where a value's text alone would give another width or string kind than
// the stored one, the text names it (`int16 5`, `long 'x'`); bytes that are
// not UTF-8 text are written in hex; a picture is written inline.

#include <string>

#include "gui/core/stream/stored_object.h"

#include "gui/core/error.h"

namespace formc {

// Throws gui::Error for a value no stream can hold (a null or a
// collection value).
std::string PrintForm(const gui::stream::StoredObject& root);

}  // namespace formc
