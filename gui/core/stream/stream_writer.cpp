/*
 * Serializes a StoredObject tree in the layout stream_reader reads: "TPF0", then each object as
 * class name, component name, name/value property pairs and a zero, then its children and another
 * zero. Writer appends everything to one byte vector and throws gui::Error as soon as a name,
 * length, integer or fixed-size payload cannot be stored, so the caller never receives partial
 * output. StoredSize computes, without writing, how many bytes one value takes in that layout.
 */
#include "gui/core/stream/stream_writer.h"

#include <limits>
#include <string>

#include "gui/core/error.h"
#include "gui/core/stream/little_endian.h"

namespace gui::stream {
namespace {

class Writer {
 public:
  // The buffer is moved out, so one Writer yields one stream.
  std::vector<std::uint8_t> Finish(const StoredObject& root) {
    Raw("TPF0");
    WriteObject(root);
    return std::move(out_);
  }

 private:
  // Follows ReadObject's order, and the two zero bytes are the terminators its Peek loops look
  // for.
  void WriteObject(const StoredObject& object) {
    // A length byte of 0xF0 or more in this place would read as object flags.
    if (object.class_name.size() >= 0xF0) throw gui::Error("class name too long: " + object.class_name);
    Name(object.class_name, "class name");
    Name(object.name, "component name");
    for (const StoredProperty& property : object.properties) {
      Name(property.name, "property name");
      WriteValue(property.value);
    }
    out_.push_back(0);
    for (const StoredObject& child : object.children) WriteObject(child);
    out_.push_back(0);
  }

  void WriteValue(const Value& value) {
    out_.push_back(static_cast<std::uint8_t>(value.tag));
    switch (value.tag) {
      case Tag::Null:
      case Tag::Collection:
        // ReadValue refuses both tags, so nothing written with them could be read back.
        throw gui::Error(std::string("cannot write a ") + std::string(TagName(value.tag)) + " value");
      case Tag::List:
        for (const Value& item : value.items) WriteValue(item);
        out_.push_back(0);
        break;
      case Tag::Int8: Integer<std::int8_t>(value); break;
      case Tag::Int16: Integer<std::int16_t>(value); break;
      case Tag::Int32: Integer<std::int32_t>(value); break;
      case Tag::Int64:
      case Tag::Currency: Integer<std::int64_t>(value); break;
      case Tag::Extended: FixedBytes(value, 10); break;
      case Tag::Single: FixedBytes(value, 4); break;
      case Tag::Date: FixedBytes(value, 8); break;
      case Tag::String:
      case Tag::Ident: ShortString(value.text, "string"); break;
      case Tag::LongString:
      case Tag::Utf8String:
        Count(value.text.size());
        Raw(value.text);
        break;
      case Tag::WideString:
        // The count is written in two-byte units, so an odd byte length cannot be stored; the
        // reader doubles the count back into bytes.
        if (value.bytes.size() % 2 != 0) throw gui::Error("a wide string needs an even number of bytes");
        Count(value.bytes.size() / 2);
        out_.insert(out_.end(), value.bytes.begin(), value.bytes.end());
        break;
      case Tag::False:
      case Tag::True:
      case Tag::Nil: break;
      case Tag::Binary:
        Count(value.bytes.size());
        out_.insert(out_.end(), value.bytes.begin(), value.bytes.end());
        break;
      case Tag::Set:
        // Members go through Name, so an empty one is refused, because the reader would take it as
        // the end of the set.
        for (const std::string& member : value.members) Name(member, "set member");
        out_.push_back(0);
        break;
    }
  }

  // The value in the width of T, which its tag stands for.
  template <class T>
  void Integer(const Value& value) {
    using Limits = std::numeric_limits<T>;
    // Checked against the width the tag names: 200 under an Int8 tag fails (int8 holds -128 to
    // 127), although Value::Integer would have tagged 200 as Int16.
    if (value.integer < Limits::min() || value.integer > Limits::max()) {
      throw gui::Error(std::to_string(value.integer) + " is out of range for " + std::string(TagName(value.tag)) +
                       " (" + std::to_string(Limits::min()) + " to " + std::to_string(Limits::max()) + ")");
    }
    // The cast to unsigned keeps the two's complement bits, and only the low sizeof(T) bytes are
    // written: -1 under Int16 becomes FF FF.
    AppendLittleEndian(out_, static_cast<std::uint64_t>(value.integer), sizeof(T));
  }

  void Count(std::size_t count) {
    // The reader takes counts as int32 and refuses negatives, so a count above 2147483647 could
    // not be read back.
    if (count > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
      throw gui::Error("a value of " + std::to_string(count) + " bytes is too large for the stream");
    }
    AppendLittleEndian(out_, count, 4);
  }

  void FixedBytes(const Value& value, std::size_t size) {
    if (value.bytes.size() != size) {
      throw gui::Error("a value of type " + std::string(TagName(value.tag)) + " takes " + std::to_string(size) +
                       " bytes, not " + std::to_string(value.bytes.size()));
    }
    out_.insert(out_.end(), value.bytes.begin(), value.bytes.end());
  }

  void ShortString(const std::string& text, const char* what) {
    // A single length byte holds at most 255.
    if (text.size() > 255) {
      throw gui::Error(std::string("a ") + what + " of " + std::to_string(text.size()) +
                       " bytes is too long for a short string (255 at most)");
    }
    out_.push_back(static_cast<std::uint8_t>(text.size()));
    Raw(text);
  }

  void Name(const std::string& name, const char* what) {
    if (name.empty()) throw gui::Error(std::string("an empty ") + what);
    ShortString(name, what);
  }

  // Text goes out byte for byte, with no terminator.
  void Raw(std::string_view text) { out_.insert(out_.end(), text.begin(), text.end()); }

  std::vector<std::uint8_t> out_;
};

}  // namespace

std::vector<std::uint8_t> WriteStream(const StoredObject& root) { return Writer().Finish(root); }

// Follows WriteValue's layout, starting at 1 for the tag byte: a String "abc" takes 1 + 1 + 3 = 5,
// and a list of two Int8 values takes 1 + 2 + 2 + 1 = 6.
std::size_t StoredSize(const Value& value) {
  std::size_t size = 1;
  switch (value.tag) {
    // These tags carry no payload, so only their tag byte is counted.
    case Tag::Null:
    case Tag::Collection:
    case Tag::False:
    case Tag::True:
    case Tag::Nil: break;
    case Tag::List:
      for (const Value& item : value.items) size += StoredSize(item);
      size += 1;
      break;
    case Tag::Int8: size += 1; break;
    case Tag::Int16: size += 2; break;
    case Tag::Int32:
    case Tag::Single: size += 4; break;
    case Tag::Int64:
    case Tag::Currency:
    case Tag::Date: size += 8; break;
    case Tag::Extended: size += 10; break;
    case Tag::String:
    case Tag::Ident: size += 1 + value.text.size(); break;
    case Tag::LongString:
    case Tag::Utf8String: size += 4 + value.text.size(); break;
    case Tag::WideString:
    // A 4-byte count, then the raw bytes; for a wide string the count holds units but the payload
    // still takes bytes.size() bytes.
    case Tag::Binary: size += 4 + value.bytes.size(); break;
    case Tag::Set:
      for (const std::string& member : value.members) size += 1 + member.size();
      size += 1;
      break;
  }
  return size;
}

}  // namespace gui::stream
