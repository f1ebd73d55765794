#pragma once
// One property value of the binary component stream, as stored.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace gui::stream {

// The tag byte in front of every value.
enum class Tag : std::uint8_t {
  Null = 0x00,
  List = 0x01,
  Int8 = 0x02,
  Int16 = 0x03,
  Int32 = 0x04,
  Extended = 0x05,
  String = 0x06,
  Ident = 0x07,
  False = 0x08,
  True = 0x09,
  Binary = 0x0A,
  Set = 0x0B,
  LongString = 0x0C,
  Nil = 0x0D,
  Collection = 0x0E,
  Single = 0x0F,
  Currency = 0x10,
  Date = 0x11,
  WideString = 0x12,
  Int64 = 0x13,
  Utf8String = 0x14,
};

std::string_view TagName(Tag tag);

// The tag says which member carries the payload: `integer` for the integer
// tags (and currency, scaled by 10,000), `text` for the string tags and idents,
// `members` for sets, `items` for lists, `bytes` for binary data and for the
// raw payload of the floating-point tags and wide strings.
struct Value {
  Tag tag = Tag::Nil;
  std::int64_t integer = 0;
  std::string text;
  std::vector<std::string> members;
  std::vector<Value> items;
  std::vector<std::uint8_t> bytes;
  std::size_t offset = 0;  // of the tag byte, for error messages

  // Builders that pick the smallest stored form for the value.
  static Value Integer(std::int64_t value);
  static Value Text(std::string value);
  static Value Identifier(std::string name);
  static Value Boolean(bool value);
  static Value Set(std::vector<std::string> members);
  static Value Binary(std::vector<std::uint8_t> bytes);
  static Value List(std::vector<Value> items);
  static Value NilValue();

  bool IsInteger() const;
  bool IsText() const;
  bool IsBoolean() const { return tag == Tag::False || tag == Tag::True; }
  // What the value is, for messages: "integer", "string", "identifier", ...
  std::string_view KindName() const;

  friend bool operator==(const Value& a, const Value& b);
};

}  // namespace gui::stream
