/*
 * Parses a binary component stream into a tree of StoredObject values: the "TPF0" signature, then
 * one root object whose class name, component name, properties and children ReadObject and
 * ReadValue read recursively. One Reader walks the caller's bytes with a single cursor, pos_, and
 * every read goes through Peek or Take, which check the remaining length and the kMaxStreamBytes
 * cap before touching a byte. Nesting depth, the running item count and repeated property names
 * are checked as items arrive, and each fault throws StreamError with the offset where it was
 * found. ReadStream also refuses any bytes after the root object.
 */
#include "gui/core/stream/stream_reader.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "gui/core/error.h"
#include "gui/core/name_index.h"
#include "gui/core/stream/little_endian.h"
#include "gui/core/stream/stream_error.h"

namespace gui::stream {
namespace {

// Objects and values share one depth: a property's value is read at its object's depth, and list
// items and child objects one level deeper, so with 64 a list directly in a depth-64 object is
// accepted but its items are refused.
constexpr int kMaxDepth = kMaxNesting;

// The low `bits` bits of `value` as a two's complement number.
std::int64_t SignExtended(std::uint64_t value, unsigned bits) {
  // Flipping the sign bit and then subtracting it moves the range down: for value 0xFF and bits 8,
  // sign is 0x80, 0xFF ^ 0x80 is 0x7F, and 0x7F - 0x80 wraps to all ones, read as -1; for 0x7F the
  // result is 0xFF - 0x80, that is 127.
  const std::uint64_t sign = std::uint64_t{1} << (bits - 1);
  return static_cast<std::int64_t>((value ^ sign) - sign);
}

// Gives two lowercase hex digits of the low byte only, so 0xF3 gives "0xf3"; callers pass single
// stream bytes.
std::string Hex(unsigned value) {
  static const char digits[] = "0123456789abcdef";
  return std::string("0x") + digits[(value >> 4) & 0xF] + digits[value & 0xF];
}

// Throws for the first property, in stream order, whose name an earlier one
// has: each name looked up among the earlier ones as it comes.
void RefuseRepeatedNames(const std::vector<StoredProperty>& properties) {
  // A Find result equal to Count() is taken to mean the name is not yet among the earlier ones.
  NameIndex earlier;
  for (const StoredProperty& property : properties) {
    if (earlier.Find(property.name) != earlier.Count()) {
      throw StreamError(property.offset, Message({"property '", property.name, "' is stored twice"}));
    }
    earlier.Add(property.name);
  }
}

// Holds the cursor and item count for one pass; it keeps only a view of the caller's bytes, which
// must outlive it, and each public entry point builds a fresh one.
class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  StoredForm ReadForm() {
    // Fewer than four bytes are refused before memcmp, so the comparison never reads past the
    // span.
    if (bytes_.size() < 4 || std::memcmp(bytes_.data(), "TPF0", 4) != 0) {
      throw StreamError(0, "the stream does not start with the signature \"TPF0\"");
    }
    pos_ = 4;
    StoredObject root = ReadObject(0);
    // `pos_` now sits just past the root object's closing zero, which ReadStream compares with the
    // whole length.
    return {std::move(root), pos_};
  }

 private:
  // Reads the class name, the component name, then name/value property pairs up to a zero byte,
  // then child objects up to another zero byte.
  StoredObject ReadObject(int depth) {
    if (depth > kMaxDepth)
      throw StreamError(pos_, Message({"objects are nested deeper than ", std::to_string(kMaxDepth)}));
    CountItem(pos_);
    StoredObject object;
    object.offset = pos_;
    // A first byte of 0xF0 or more would otherwise be read as a class-name length; it is refused
    // here with the byte shown in the message.
    if (pos_ < bytes_.size() && bytes_[pos_] >= 0xF0) {
      throw StreamError(pos_,
                        Message({"inherited or inline object flags (", Hex(bytes_[pos_]), ") are not supported"}));
    }
    object.class_name = ReadName("class name");
    object.name = ReadName("component name");
    try {
      while (Peek("a property name or the end of the property list") != 0) {
        CountItem(pos_);
        StoredProperty property;
        property.offset = pos_;
        property.name = ReadName("property name");
        // The property is pushed with its name before its value is read, so a fault inside the
        // value still leaves the name in `properties` for the duplicate check in the catch.
        object.properties.push_back(std::move(property));
        object.properties.back().value = ReadValue(depth);
      }
    } catch (const StreamError&) {
      // A name stored twice comes before this fault in the stream.
      RefuseRepeatedNames(object.properties);
      // The original fault is rethrown only when no repeated name came before it.
      throw;
    }
    // This check runs before the children are read, so a repeated name is reported ahead of any
    // fault inside a child.
    RefuseRepeatedNames(object.properties);
    // Steps over the zero that Peek found and left in place; 87 does the same for the zero ending
    // the children.
    ++pos_;
    while (Peek("a child object or the end of the child list") != 0) {
      object.children.push_back(ReadObject(depth + 1));
    }
    ++pos_;
    return object;
  }

  // The tag byte decides which member receives the payload: integers go sign-extended into
  // `integer`, strings into `text`, and floats, dates, wide strings and binary data stay as raw
  // bytes.
  Value ReadValue(int depth) {
    if (depth > kMaxDepth)
      throw StreamError(pos_, Message({"values are nested deeper than ", std::to_string(kMaxDepth)}));
    CountItem(pos_);
    Value value;
    value.offset = pos_;
    const std::uint8_t tag = Take(1, "a value tag")[0];
    // Tags 0x00 to 0x14 are all enumerators, so after this check the cast below only ever yields a
    // known tag.
    if (tag > static_cast<std::uint8_t>(Tag::Utf8String)) {
      throw StreamError(value.offset, Message({"unknown value tag ", Hex(tag)}));
    }
    value.tag = static_cast<Tag>(tag);
    switch (value.tag) {
      // Zero only ends lists and property lists, so where a value must start it is refused.
      case Tag::Null: throw StreamError(value.offset, "a null tag stands where a value is expected");
      case Tag::List:
        while (Peek("a list item or the end of the list") != 0) value.items.push_back(ReadValue(depth + 1));
        ++pos_;
        break;
      case Tag::Int8: value.integer = SignExtended(ReadUnsigned(1, "an int8"), 8); break;
      case Tag::Int16: value.integer = SignExtended(ReadUnsigned(2, "an int16"), 16); break;
      case Tag::Int32: value.integer = SignExtended(ReadUnsigned(4, "an int32"), 32); break;
      case Tag::Int64:
      // The eight bytes are taken whole, and the cast to int64 keeps their two's complement bit
      // pattern.
      case Tag::Currency: value.integer = static_cast<std::int64_t>(ReadUnsigned(8, "an int64")); break;
      case Tag::Extended: value.bytes = TakeBytes(10, "an extended float"); break;
      case Tag::Single: value.bytes = TakeBytes(4, "a single float"); break;
      case Tag::Date: value.bytes = TakeBytes(8, "a date"); break;
      case Tag::String:
      case Tag::Ident: value.text = ReadShortString("a string"); break;
      case Tag::LongString:
      case Tag::Utf8String: {
        // ReadCount has already checked the length against the remaining bytes, so Take can only
        // still refuse it at the kMaxStreamBytes cap.
        const std::size_t size = ReadCount("string length");
        value.text = AsString(Take(size, "the string"));
        break;
      }
      case Tag::WideString: {
        const std::size_t units = ReadCount("wide string length");
        // The count is in two-byte units and is checked against half the remaining bytes before
        // doubling, so units * 2 cannot overflow: with 10 bytes left, a count of 6 passes
        // ReadCount but is refused here. The offset pos_ - 4 points back at the count field.
        if (units > (bytes_.size() - pos_) / 2) {
          throw StreamError(pos_ - 4, Message({"wide string length ", std::to_string(units), " points past the end"}));
        }
        value.bytes = TakeBytes(units * 2, "the wide string");
        break;
      }
      case Tag::False:
      case Tag::True:
      case Tag::Nil: break;
      case Tag::Binary: value.bytes = TakeBytes(ReadCount("binary length"), "the binary data"); break;
      case Tag::Set:
        // Members are short strings ended by an empty one; each member counts as an item at its
        // own offset, and the empty terminator does not.
        while (true) {
          const std::size_t at = pos_;
          std::string member = ReadShortString("a set member");
          if (member.empty()) break;
          CountItem(at);
          value.members.push_back(std::move(member));
        }
        break;
      case Tag::Collection: throw StreamError(value.offset, "collection values are not supported");
    }
    return value;
  }

  // One more item, which starts at `at`.
  void CountItem(std::size_t at) {
    // With kMaxItems at 65536, the 65537th item throws, at the offset where that item starts.
    if (++items_ > kMaxItems) {
      throw StreamError(at,
                        Message({"more than ", std::to_string(kMaxItems),
                                 " items (objects, properties, values and set members), the most a stream may hold"}));
    }
  }

  std::uint8_t Peek(const char* what) const {
    // Looks without advancing: callers test for the zero terminator and step over it themselves
    // with ++pos_.
    if (pos_ >= bytes_.size()) throw StreamError(pos_, Message({"the stream ends where ", what, " is expected"}));
    // An offset at or past kMaxStreamBytes is refused even when the bytes exist, capping how far
    // any stream is walked.
    if (pos_ >= kMaxStreamBytes) {
      throw StreamError(pos_, Message({"the stream passes ", std::to_string(kMaxStreamBytes),
                                       " bytes, the most a stored form may take, where ", what, " is expected"}));
    }
    return bytes_[pos_];
  }

  std::span<const std::uint8_t> Take(std::size_t count, const std::string& what) {
    // The count is compared with the remaining length rather than with pos_ + count, so a huge
    // count cannot wrap the sum; once it passes, pos_ + count below cannot wrap either.
    if (count > bytes_.size() - pos_) {
      throw StreamError(pos_, Message({"the stream ends inside ", what, " (", std::to_string(count), " bytes needed, ",
                                       std::to_string(bytes_.size() - pos_), " left)"}));
    }
    if (pos_ + count > kMaxStreamBytes) {
      throw StreamError(pos_, Message({"the stream passes ", std::to_string(kMaxStreamBytes),
                                       " bytes, the most a stored form may take, inside ", what}));
    }
    // The span views the caller's bytes without copying; TakeBytes copies when the Value must own
    // them.
    auto taken = bytes_.subspan(pos_, count);
    pos_ += count;
    return taken;
  }

  std::vector<std::uint8_t> TakeBytes(std::size_t count, const std::string& what) {
    auto taken = Take(count, what);
    return {taken.begin(), taken.end()};
  }

  std::uint64_t ReadUnsigned(std::size_t size, const std::string& what) {
    return ReadLittleEndian(Take(size, what), 0, size);
  }

  // An int32 byte count that must fit in what is left of the stream.
  std::size_t ReadCount(const std::string& what) {
    const std::size_t at = pos_;
    // The four bytes are read as a signed int32, so FF FF FF FF gives -1 and is refused as
    // negative; both errors point at `at`, the start of the count.
    const auto count = static_cast<std::int32_t>(ReadUnsigned(4, "a " + what));
    if (count < 0) throw StreamError(at, Message({what, " is negative (", std::to_string(count), ")"}));
    // A count larger than what remains is refused here, before any caller allocates or copies for
    // it.
    if (static_cast<std::size_t>(count) > bytes_.size() - pos_) {
      throw StreamError(at, Message({what, " ", std::to_string(count), " points past the end of the stream"}));
    }
    return static_cast<std::size_t>(count);
  }

  std::string ReadShortString(const std::string& what) {
    // The length is a single byte, so a short string holds 0 to 255 bytes.
    const std::size_t length = Take(1, "the length of " + what)[0];
    return AsString(Take(length, what));
  }

  std::string ReadName(const std::string& what) {
    const std::size_t at = pos_;
    std::string name = ReadShortString("a " + what);
    // Names must be non-empty, and WriteStream refuses empty ones as well.
    if (name.empty()) throw StreamError(at, Message({"empty ", what}));
    return name;
  }

  static std::string AsString(std::span<const std::uint8_t> bytes) {
    // The bytes are copied as they stand, with no check of their encoding.
    return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  }

  std::span<const std::uint8_t> bytes_;
  // Index of the next unread byte; Take and Peek keep it at most bytes_.size().
  std::size_t pos_ = 0;
  // Objects, properties, values and set members seen so far, across the whole stream.
  std::size_t items_ = 0;
};

}  // namespace

StoredForm ReadStoredForm(std::span<const std::uint8_t> bytes) { return Reader(bytes).ReadForm(); }

StoredObject ReadStream(std::span<const std::uint8_t> bytes) {
  StoredForm form = ReadStoredForm(bytes);
  // For example, a 100-byte input whose root object ends at 96 throws "4 bytes follow the end of
  // the root object" at offset 96.
  if (form.size != bytes.size()) {
    throw StreamError(form.size,
                      Message({std::to_string(bytes.size() - form.size), " bytes follow the end of the root object"}));
  }
  return std::move(form.root);
}

}  // namespace gui::stream
