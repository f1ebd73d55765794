#pragma once
// Streams and trees the stream tests read and write, shared with the form
// compiler's tests, which turn each of them into text and back.

#include <cstdint>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "gui/core/stream/stored_object.h"

namespace stream_fixtures {

using gui::stream::StoredObject;
using gui::stream::Tag;
using gui::stream::Value;
using Bytes = std::vector<std::uint8_t>;

inline Bytes ReadFileBytes(const char* path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error(std::string("cannot read ") + path);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Assembles a stream by hand, one item at a time.
class Builder {
 public:
  Builder& Raw(std::string_view text) {
    bytes_.insert(bytes_.end(), text.begin(), text.end());
    return *this;
  }
  Builder& Byte(int byte) {
    bytes_.push_back(static_cast<std::uint8_t>(byte));
    return *this;
  }
  Builder& Repeat(int byte, int count) {
    bytes_.insert(bytes_.end(), count, static_cast<std::uint8_t>(byte));
    return *this;
  }
  // A short string: its length byte, then its text.
  Builder& Short(std::string_view text) { return Byte(static_cast<int>(text.size())).Raw(text); }
  Builder& LittleEndian(std::uint64_t value, int size) {
    for (int i = 0; i < size; ++i) Byte(static_cast<int>((value >> (8 * i)) & 0xFF));
    return *this;
  }
  Builder& I32(std::int32_t value) { return LittleEndian(static_cast<std::uint32_t>(value), 4); }
  Builder& Append(const Bytes& more) {
    bytes_.insert(bytes_.end(), more.begin(), more.end());
    return *this;
  }
  Bytes Done() const { return bytes_; }

 private:
  Bytes bytes_;
};

// "TPF0", then the root object TA named "a" up to its first property name:
// a property name written here starts at byte 9, its value tag at byte 11.
inline Builder Head() { return std::move(Builder().Raw("TPF0").Short("TA").Short("a")); }

inline Value Raw(Tag tag, Bytes bytes) {
  Value value;
  value.tag = tag;
  value.bytes = std::move(bytes);
  return value;
}

inline Value TextAs(Tag tag, std::string text) {
  Value value;
  value.tag = tag;
  value.text = std::move(text);
  return value;
}

inline Value IntegerAs(Tag tag, std::int64_t integer) {
  Value value;
  value.tag = tag;
  value.integer = integer;
  return value;
}

// A tree with a value of every tag the writer handles, lists within lists,
// and children within children.
inline StoredObject EveryTagTree() {
  StoredObject root{"TRoot", "Root", {}, {}};
  root.properties = {
      {"I8", Value::Integer(-5)},
      {"I16", Value::Integer(1000)},
      {"I32", Value::Integer(-100000)},
      {"I64", Value::Integer(std::int64_t{1} << 40)},
      {"Cur", IntegerAs(Tag::Currency, -1234567890123)},
      {"Ext", Raw(Tag::Extended, {0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x3F})},
      {"Sgl", Raw(Tag::Single, {0, 0, 0x80, 0x3F})},
      {"Dt", Raw(Tag::Date, {0, 0, 0, 0, 0, 0x40, 0xE5, 0x40})},
      {"Str", Value::Text("it's here")},
      {"Empty", Value::Text("")},
      {"Long", Value::Text(std::string(300, 'x'))},
      {"Utf8", TextAs(Tag::Utf8String, "gr\xC3\xBC\xC3\x9F")},
      {"Id", Value::Identifier("poScreenCenter")},
      {"F", Value::Boolean(false)},
      {"T", Value::Boolean(true)},
      {"Nil", Value::NilValue()},
      {"Bin", Value::Binary({0, 1, 7, 0xFF})},
      {"EmptyBin", Value::Binary({})},
      {"Set", Value::Set({"biSystemMenu", "biMinimize"})},
      {"EmptySet", Value::Set({})},
      {"Wide", Raw(Tag::WideString, {'h', 0, 'i', 0})},
      {"List",
       Value::List({Value::Integer(1), Value::Text("two"), Value::List({Value::Boolean(true)}), Value::List({})})},
      {"Sub.Page", Value::Integer(449)},
  };
  StoredObject grandchild{"TLeaf", "Leaf", {{"Caption", Value::Text("deep")}}, {}};
  StoredObject first{"TChild", "First", {{"Left", Value::Integer(8)}}, {grandchild}};
  StoredObject second{"TChild", "Second", {}, {}};
  root.children = {first, second};
  return root;
}

inline StoredObject Nested(int depth) {
  StoredObject object{"TA", "a", {}, {}};
  if (depth > 0) object.children.push_back(Nested(depth - 1));
  return object;
}

inline Value NestedList(int depth) { return depth == 0 ? Value::Integer(1) : Value::List({NestedList(depth - 1)}); }

// Tags this program never writes, each with a payload full of bytes that
// would read as tags or terminators if mis-sized, and the value it reads as.
struct NeverWrittenTag {
  Tag tag;
  Bytes payload;
  Value expected;
};

inline std::vector<NeverWrittenTag> NeverWrittenTags() {
  const Bytes ten = {7, 0, 6, 1, 0, 0, 7, 0x80, 0xFF, 0x3F};
  return {
      {Tag::Extended, ten, Raw(Tag::Extended, ten)},
      {Tag::Single, {0, 7, 0x80, 0x3F}, Raw(Tag::Single, {0, 7, 0x80, 0x3F})},
      {Tag::Date, {7, 0, 0, 0, 0, 0x40, 0xE5, 0x40}, Raw(Tag::Date, {7, 0, 0, 0, 0, 0x40, 0xE5, 0x40})},
      {Tag::Currency, {0x10, 0x27, 0, 0, 0, 0, 0, 0}, IntegerAs(Tag::Currency, 10000)},
      {Tag::Int64, {0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, IntegerAs(Tag::Int64, -2)},
      {Tag::WideString, {3, 0, 0, 0, 'a', 0, 0, 0, 7, 0}, Raw(Tag::WideString, {'a', 0, 0, 0, 7, 0})},
      {Tag::Utf8String, {2, 0, 0, 0, 0xC3, 0xBC}, TextAs(Tag::Utf8String, "\xC3\xBC")},
  };
}

// A stream of one object with property A holding the tag and its payload,
// then property B holding int8 7.
inline Bytes NeverWrittenTagStream(const NeverWrittenTag& c) {
  return Head()
      .Short("A")
      .Byte(static_cast<int>(c.tag))
      .Append(c.payload)
      .Short("B")
      .Byte(static_cast<int>(Tag::Int8))
      .Byte(7)
      .Byte(0)
      .Byte(0)
      .Done();
}

}  // namespace stream_fixtures
