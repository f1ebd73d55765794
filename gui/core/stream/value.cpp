/*
 * Names the stream's value tags for messages and builds Values with the tag that fits their
 * content. The integer builder picks the narrowest integer tag, the text builder picks a short or
 * long string tag by length, and each builder fills only the member its tag reads. KindName folds
 * the integer widths and the byte-string tags into one word each for messages.
 */
#include "gui/core/stream/value.h"

#include <limits>

namespace gui::stream {

// Each enumerator has a case, so "unknown" comes back only for a byte cast to Tag outside the
// enum.
std::string_view TagName(Tag tag) {
  switch (tag) {
    case Tag::Null: return "null";
    case Tag::List: return "list";
    case Tag::Int8: return "int8";
    case Tag::Int16: return "int16";
    case Tag::Int32: return "int32";
    case Tag::Extended: return "extended";
    case Tag::String: return "string";
    case Tag::Ident: return "identifier";
    case Tag::False: return "false";
    case Tag::True: return "true";
    case Tag::Binary: return "binary";
    case Tag::Set: return "set";
    case Tag::LongString: return "long string";
    case Tag::Nil: return "nil";
    case Tag::Collection: return "collection";
    case Tag::Single: return "single";
    case Tag::Currency: return "currency";
    case Tag::Date: return "date";
    case Tag::WideString: return "wide string";
    case Tag::Int64: return "int64";
    case Tag::Utf8String: return "utf8 string";
  }
  return "unknown";
}

Value Value::Integer(std::int64_t value) {
  Value v;
  v.integer = value;
  // Picks the narrowest signed width that holds the value: 100 becomes Int8, 200 becomes Int16
  // (int8 ends at 127), 70000 becomes Int32 and 3000000000 becomes Int64.
  if (value >= std::numeric_limits<std::int8_t>::min() && value <= std::numeric_limits<std::int8_t>::max()) {
    v.tag = Tag::Int8;
  } else if (value >= std::numeric_limits<std::int16_t>::min() && value <= std::numeric_limits<std::int16_t>::max()) {
    v.tag = Tag::Int16;
  } else if (value >= std::numeric_limits<std::int32_t>::min() && value <= std::numeric_limits<std::int32_t>::max()) {
    v.tag = Tag::Int32;
  } else {
    v.tag = Tag::Int64;
  }
  return v;
}

Value Value::Text(std::string value) {
  Value v;
  // 255 bytes still fit a one-byte length; 256 need LongString's four-byte count.
  v.tag = value.size() <= 255 ? Tag::String : Tag::LongString;
  v.text = std::move(value);
  return v;
}

Value Value::Identifier(std::string name) {
  Value v;
  v.tag = Tag::Ident;
  v.text = std::move(name);
  return v;
}

Value Value::Boolean(bool value) {
  Value v;
  v.tag = value ? Tag::True : Tag::False;
  return v;
}

Value Value::Set(std::vector<std::string> members) {
  Value v;
  v.tag = Tag::Set;
  v.members = std::move(members);
  return v;
}

Value Value::Binary(std::vector<std::uint8_t> bytes) {
  Value v;
  v.tag = Tag::Binary;
  v.bytes = std::move(bytes);
  return v;
}

Value Value::List(std::vector<Value> items) {
  Value v;
  v.tag = Tag::List;
  v.items = std::move(items);
  return v;
}

// A default Value already has tag Nil and empty payloads.
Value Value::NilValue() { return Value{}; }

bool Value::IsInteger() const {
  // Currency also keeps its payload in `integer` but is not counted here, so KindName reports it
  // by its tag name.
  return tag == Tag::Int8 || tag == Tag::Int16 || tag == Tag::Int32 || tag == Tag::Int64;
}

// Utf8String counts as text alongside the two byte-string tags; Ident does not.
bool Value::IsText() const { return tag == Tag::String || tag == Tag::LongString || tag == Tag::Utf8String; }

std::string_view Value::KindName() const {
  if (IsInteger()) return "integer";
  if (IsText()) return "string";
  if (IsBoolean()) return "boolean";
  return TagName(tag);
}

// Offsets say where a value was read; they are not part of what it is.
bool operator==(const Value& a, const Value& b) {
  return a.tag == b.tag && a.integer == b.integer && a.text == b.text && a.members == b.members && a.items == b.items &&
         a.bytes == b.bytes;
}

}  // namespace gui::stream
