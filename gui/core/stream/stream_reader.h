#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "gui/core/stream/stored_object.h"

namespace gui::stream {

// Objects within objects, and lists within lists, deeper than this are
// refused, so that a hostile stream cannot exhaust the stack.
constexpr int kMaxNesting = 64;

// The most items (objects, properties, values and set members) one stream
// may hold: far beyond any form. Each takes a hundred bytes or more in
// memory and as little as one in the stream, so this bounds what a hostile
// stream can cost.
constexpr std::size_t kMaxItems = 65536;

// The most bytes one stream may take: far beyond any form (a form's largest
// parts are its pictures, each at most kMaxBmpBytes); bounds what a hostile
// description or stream can cost.
constexpr std::size_t kMaxStreamBytes = std::size_t{16} << 20;

struct StoredForm {
  StoredObject root;
  std::size_t size;  // of the stream, "TPF0" to the root object's end
};

// Reads a component stream ("TPF0" and one root object) at the start of
// `bytes`, up to the end of its root object; what follows is not looked at.
// Throws StreamError as ReadStream does.
StoredForm ReadStoredForm(std::span<const std::uint8_t> bytes);

// Reads a whole component stream ("TPF0" and one root object, nothing after
// it). Throws StreamError naming the first fault and its offset; it never
// reads outside `bytes`, whatever they hold.
StoredObject ReadStream(std::span<const std::uint8_t> bytes);

}  // namespace gui::stream
