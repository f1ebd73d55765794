#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "gui/core/stream/stored_object.h"

#include "gui/core/error.h"

namespace gui::stream {

// Writes `root` as a component stream. Each value is written with the tag it
// carries, so a tree read from a stream writes back to the same bytes.
// Throws gui::Error for what the format cannot hold (an empty or
// over-long name, a short string over 255 bytes, an integer wider than its
// tag).
std::vector<std::uint8_t> WriteStream(const StoredObject& root);

// The bytes `value` takes in a stream, its tag included.
std::size_t StoredSize(const Value& value);

}  // namespace gui::stream
