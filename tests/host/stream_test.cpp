// The binary component stream: reading, writing, and refusing broken input.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "gui/core/stream/stream_error.h"
#include "gui/core/stream/stream_reader.h"
#include "gui/core/stream/stream_writer.h"
#include "tests/host/stream_fixtures.h"

namespace {

using gui::stream::ReadStream;
using gui::stream::StoredObject;
using gui::stream::StoredProperty;
using gui::stream::StreamError;
using gui::stream::Tag;
using gui::stream::Value;
using gui::stream::WriteStream;
using namespace stream_fixtures;

// Every offset the reader records points at the item it belongs to.
void ExpectValueOffsets(const Bytes& bytes, const Value& value) {
  // Recurses into list items. Each recorded offset must lie inside the stream and point at the
  // byte that holds that value's tag.
  ASSERT_LT(value.offset, bytes.size());
  EXPECT_EQ(bytes[value.offset], static_cast<std::uint8_t>(value.tag)) << "value at byte " << value.offset;
  for (const Value& item : value.items) ExpectValueOffsets(bytes, item);
}

// A short string is a length byte followed by that many bytes of text. For example, in Head the
// class name "TA" sits at byte 4 as 2, 'T', 'A'.
void ExpectShortStringAt(const Bytes& bytes, std::size_t offset, const std::string& text) {
  ASSERT_LE(offset + 1 + text.size(), bytes.size());
  EXPECT_EQ(bytes[offset], text.size()) << "length byte at " << offset;
  EXPECT_EQ(std::string(bytes.begin() + offset + 1, bytes.begin() + offset + 1 + text.size()), text);
}

// An object's offset points at its class name's length byte. A property's value starts right after
// the name's text: for "P" at byte 9, the value's tag is at 9 + 1 + 1 = 11.
void ExpectOffsets(const Bytes& bytes, const StoredObject& object) {
  ExpectShortStringAt(bytes, object.offset, object.class_name);
  for (const StoredProperty& property : object.properties) {
    ExpectShortStringAt(bytes, property.offset, property.name);
    EXPECT_EQ(property.value.offset, property.offset + 1 + property.name.size()) << property.name;
    ExpectValueOffsets(bytes, property.value);
  }
  for (const StoredObject& child : object.children) ExpectOffsets(bytes, child);
}

// FORM_STREAM_PATH comes from the build. Writing the tree that was read must give back the same
// bytes, so the reader keeps every tag and raw payload the writer needs.
TEST(StreamRoundTrip, RealStoredFormWritesBackByteForByte) {
  const Bytes bytes = ReadFileBytes(FORM_STREAM_PATH);
  ASSERT_EQ(bytes.size(), 49887u);
  const StoredObject root = ReadStream(bytes);
  EXPECT_EQ(root.class_name, "TFormMain");
  EXPECT_EQ(root.name, "FormMain");
  EXPECT_EQ(root.children.size(), 3u);
  EXPECT_TRUE(WriteStream(root) == bytes);
  ExpectOffsets(bytes, root);
}

TEST(StreamRoundTrip, TreeWithEveryWrittenTagReadsBackEqual) {
  const StoredObject tree = EveryTagTree();
  const Bytes bytes = WriteStream(tree);
  const StoredObject read = ReadStream(bytes);
  EXPECT_TRUE(read == tree);
  EXPECT_TRUE(WriteStream(read) == bytes);
  // The root's class name follows the four signature bytes, so it is at byte 4.
  EXPECT_EQ(read.offset, 4u);
  ExpectOffsets(bytes, read);
  // Spot checks that equality is not vacuous.
  ASSERT_EQ(read.children.size(), 2u);
  ASSERT_EQ(read.children[0].children.size(), 1u);
  EXPECT_EQ(read.children[0].children[0].properties[0].value.text, "deep");
  // properties[4] is "Cur", a currency value carried as an integer.
  EXPECT_EQ(read.properties[4].value.integer, -1234567890123);
}

// Value builders pick the smallest integer form and the writer stores it so.
TEST(StreamWriter, IntegersTakeTheSmallestForm) {
  struct Case {
    std::int64_t value;
    Tag tag;
    int size;
  };
  // Each value takes the narrowest tag whose range holds it. For example, 128 is past int8's 127
  // and takes Int16 with 2 bytes, while int32's maximum plus one needs Int64 with 8.
  const Case cases[] = {
      {0, Tag::Int8, 1},
      {127, Tag::Int8, 1},
      {128, Tag::Int16, 2},
      {-128, Tag::Int8, 1},
      {-129, Tag::Int16, 2},
      {32767, Tag::Int16, 2},
      {32768, Tag::Int32, 4},
      {-32768, Tag::Int16, 2},
      {-32769, Tag::Int32, 4},
      {std::numeric_limits<std::int32_t>::max(), Tag::Int32, 4},
      {std::numeric_limits<std::int32_t>::min(), Tag::Int32, 4},
      {std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1, Tag::Int64, 8},
      {std::numeric_limits<std::int64_t>::min(), Tag::Int64, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    const Value value = Value::Integer(c.value);
    EXPECT_EQ(value.tag, c.tag);
    const Bytes bytes = WriteStream({"TA", "a", {{"P", value}}, {}});
    // Head, the name "P", the tag, and the value's low `size` bytes in little-endian order. The
    // casting keeps two's complement, so -128 is 0x80. Then one zero ends the property list and
    // one ends the child list.
    const Bytes expected = Head()
                               .Short("P")
                               .Byte(static_cast<int>(c.tag))
                               .LittleEndian(static_cast<std::uint64_t>(c.value), c.size)
                               .Byte(0)
                               .Byte(0)
                               .Done();
    EXPECT_TRUE(bytes == expected);
    EXPECT_EQ(ReadStream(bytes).properties[0].value.integer, c.value);
  }
}

TEST(StreamWriter, TextsUpTo255BytesAreShortStrings) {
  struct Case {
    std::size_t length;
    Tag tag;
  };
  // A short string's length is one byte, so 255 is the longest. From 256 on, the text becomes a
  // LongString with a 4-byte little-endian length.
  for (const Case& c :
       {Case{0, Tag::String}, Case{255, Tag::String}, Case{256, Tag::LongString}, Case{70000, Tag::LongString}}) {
    SCOPED_TRACE(c.length);
    const std::string text(c.length, 'q');
    const Value value = Value::Text(text);
    EXPECT_EQ(value.tag, c.tag);
    Builder expected = Head().Short("P").Byte(static_cast<int>(c.tag));
    if (c.tag == Tag::String) {
      expected.Byte(static_cast<int>(c.length));
    } else {
      expected.I32(static_cast<std::int32_t>(c.length));
    }
    expected.Raw(text).Byte(0).Byte(0);
    const Bytes bytes = WriteStream({"TA", "a", {{"P", value}}, {}});
    EXPECT_TRUE(bytes == expected.Done());
    EXPECT_EQ(ReadStream(bytes).properties[0].value.text, text);
  }
}

// Each tree holds something the format cannot express. The writer must throw gui::Error with
// exactly the message given, and writing without a throw counts as a failure.
TEST(StreamWriter, RefusesWhatTheFormatCannotHold) {
  struct Case {
    const char* name;
    StoredObject tree;
    std::string message;
  };
  Value short_too_long = Value::Text(std::string(300, 'x'));
  // Forces the one-byte-length tag onto 300 bytes of text, which Value::Text would have made a
  // LongString.
  short_too_long.tag = Tag::String;
  Value odd_wide = Raw(Tag::WideString, {'h', 0, 'i'});
  // A class name of 0xF0 bytes gets a length byte of 0xF0, which the reader takes as a flags byte,
  // as the case "flags byte 0xF0 on the root" in BrokenStreams shows.
  const std::string flags_name(0xF0, 'T');
  const Case cases[] = {
      {"empty class name", {"", "a", {}, {}}, "an empty class name"},
      {"empty component name", {"TA", "", {}, {}}, "an empty component name"},
      {"empty property name", {"TA", "a", {{"", Value::Integer(1)}}, {}}, "an empty property name"},
      {"class name that would read as flags", {flags_name, "a", {}, {}}, "class name too long: " + flags_name},
      {"name over 255 bytes",
       {"TA", std::string(256, 'n'), {}, {}},
       "a component name of 256 bytes is too long for a short string (255 at most)"},
      {"short string over 255 bytes",
       {"TA", "a", {{"P", short_too_long}}, {}},
       "a string of 300 bytes is too long for a short string (255 at most)"},
      {"int8 out of its range",
       {"TA", "a", {{"P", IntegerAs(Tag::Int8, 200)}}, {}},
       "200 is out of range for int8 (-128 to 127)"},
      {"int16 out of its range",
       {"TA", "a", {{"P", IntegerAs(Tag::Int16, 40000)}}, {}},
       "40000 is out of range for int16 (-32768 to 32767)"},
      {"int32 out of its range",
       {"TA", "a", {{"P", IntegerAs(Tag::Int32, std::int64_t{std::numeric_limits<std::int32_t>::min()} - 1)}}, {}},
       "-2147483649 is out of range for int32 (-2147483648 to 2147483647)"},
      {"null value", {"TA", "a", {{"P", Raw(Tag::Null, {})}}, {}}, "cannot write a null value"},
      {"collection value", {"TA", "a", {{"P", Raw(Tag::Collection, {})}}, {}}, "cannot write a collection value"},
      {"extended of 9 bytes",
       {"TA", "a", {{"P", Raw(Tag::Extended, Bytes(9))}}, {}},
       "a value of type extended takes 10 bytes, not 9"},
      {"wide string of odd size", {"TA", "a", {{"P", odd_wide}}, {}}, "a wide string needs an even number of bytes"},
      {"empty set member", {"TA", "a", {{"P", Value::Set({"a", ""})}}, {}}, "an empty set member"},
      {"null inside a list", {"TA", "a", {{"P", Value::List({Raw(Tag::Null, {})})}}, {}}, "cannot write a null value"},
      {"bad child", {"TA", "a", {}, {{"TB", "", {}, {}}}}, "an empty component name"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      WriteStream(c.tree);
      ADD_FAILURE() << "written without complaint";
    } catch (const gui::Error& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
}

// The reader takes any integer width, even wider than needed. Property Q reading 42 afterwards
// shows that exactly `size` bytes were consumed.
TEST(StreamReader, AcceptsEveryIntegerWidth) {
  struct Case {
    Tag tag;
    int size;
    std::int64_t value;
  };
  const Case cases[] = {
      {Tag::Int8, 1, -128},
      {Tag::Int8, 1, 127},
      {Tag::Int16, 2, -32768},
      {Tag::Int16, 2, 5},  // a wider form than needed is fine
      {Tag::Int32, 4, std::numeric_limits<std::int32_t>::min()},
      {Tag::Int32, 4, 251},
      {Tag::Int64, 8, std::numeric_limits<std::int64_t>::min()},
      {Tag::Int64, 8, 251},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(gui::stream::TagName(c.tag)) + " " + std::to_string(c.value));
    const Bytes bytes = Head()
                            .Short("P")
                            .Byte(static_cast<int>(c.tag))
                            .LittleEndian(static_cast<std::uint64_t>(c.value), c.size)
                            .Short("Q")
                            .Byte(static_cast<int>(Tag::Int8))
                            .Byte(42)
                            .Byte(0)
                            .Byte(0)
                            .Done();
    const StoredObject read = ReadStream(bytes);
    ASSERT_EQ(read.properties.size(), 2u);
    EXPECT_EQ(read.properties[0].value.tag, c.tag);
    EXPECT_TRUE(read.properties[0].value.IsInteger());
    EXPECT_EQ(read.properties[0].value.integer, c.value);
    EXPECT_EQ(read.properties[1].value.integer, 42);
  }
}

// Tags this program never writes are read at their proper size, so what
// follows them reads correctly.
TEST(StreamReader, ReadsTagsItNeverWritesAtTheirSize) {
  for (const NeverWrittenTag& c : NeverWrittenTags()) {
    SCOPED_TRACE(gui::stream::TagName(c.tag));
    const Bytes bytes = NeverWrittenTagStream(c);
    const StoredObject read = ReadStream(bytes);
    ASSERT_EQ(read.properties.size(), 2u);
    EXPECT_TRUE(read.properties[0].value == c.expected);
    EXPECT_EQ(read.properties[1].name, "B");
    EXPECT_EQ(read.properties[1].value.integer, 7);
    // And the writer puts them back as they were.
    EXPECT_TRUE(WriteStream(read) == bytes);
  }
}

// offset is the byte at which the reader must report the failure, and fragment is a piece its
// message must contain.
struct BrokenCase {
  const char* name;
  Bytes bytes;
  std::size_t offset;
  const char* fragment;
};

// False has no payload, so a run of this byte makes many list items out of one byte each.
constexpr int kFalse = static_cast<int>(Tag::False);

// `count` set members of one letter each.
Bytes Members(int count) {
  // Each member takes 2 bytes, a length byte of 1 and then 'm', which the offsets of the set-limit
  // cases count on.
  Builder members;
  for (int i = 0; i < count; ++i) members.Short("m");
  return members.Done();
}

std::vector<BrokenCase> BrokenStreams() {
  const Bytes real = ReadFileBytes(FORM_STREAM_PATH);
  Bytes real_with_tail = real;
  real_with_tail.push_back(0);
  Bytes real_bad_signature = real;
  // Changes the fourth signature byte, so the signature no longer matches.
  real_bad_signature[3] = '1';
  const int kInt8 = static_cast<int>(Tag::Int8);
  const int kBinary = static_cast<int>(Tag::Binary);
  // In Head-based streams the property name is at 9 and its tag at 11, so a length field starts at
  // 12. For example, "property stored twice" puts P at 9 to 12 and Q at 13 to 16, and the second P
  // at 17.
  return {
      {"empty input", {}, 0, "signature \"TPF0\""},
      {"signature cut short", Builder().Raw("TPF").Done(), 0, "signature"},
      {"wrong signature", real_bad_signature, 0, "signature"},
      {"unknown tag", Head().Short("P").Byte(0x15).Byte(0).Byte(0).Done(), 11, "unknown value tag 0x15"},
      {"unknown tag 0xFF", Head().Short("P").Byte(0xFF).Byte(0).Byte(0).Done(), 11, "unknown value tag 0xff"},
      {"binary count past the end", Head().Short("P").Byte(kBinary).I32(100).Raw("abc").Done(), 12,
       "binary length 100 points past the end"},
      {"long string length past the end",
       Head().Short("P").Byte(static_cast<int>(Tag::LongString)).I32(5).Raw("ab").Done(), 12,
       "string length 5 points past the end"},
      {"utf8 string length past the end",
       Head().Short("P").Byte(static_cast<int>(Tag::Utf8String)).I32(0x7FFFFFFF).Done(), 12, "points past the end"},
      {"wide string length past the end",
       Head().Short("P").Byte(static_cast<int>(Tag::WideString)).I32(3).Raw("abcd").Done(), 12,
       "wide string length 3 points past the end"},
      {"negative binary count", Head().Short("P").Byte(kBinary).I32(-1).Repeat(0, 8).Done(), 12,
       "binary length is negative (-1)"},
      {"negative long string length",
       Head().Short("P").Byte(static_cast<int>(Tag::LongString)).I32(std::numeric_limits<std::int32_t>::min()).Done(),
       12, "is negative"},
      {"short string past the end", Head().Byte(10).Raw("P").Done(), 10, "ends inside a property name"},
      {"int32 cut short", Head().Short("P").Byte(static_cast<int>(Tag::Int32)).Byte(1).Done(), 12,
       "ends inside an int32"},
      {"set not closed", Head().Short("P").Byte(static_cast<int>(Tag::Set)).Short("x").Done(), 14,
       "ends inside the length of a set member"},
      {"list not closed", Head().Short("P").Byte(static_cast<int>(Tag::List)).Byte(kInt8).Byte(1).Done(), 14,
       "ends where a list item"},
      {"child list not closed", Head().Byte(0).Done(), 10, "ends where a child object"},
      {"flags byte 0xF0 on the root", Builder().Raw("TPF0").Byte(0xF0).Short("TA").Short("a").Repeat(0, 2).Done(), 4,
       "flags (0xf0) are not supported"},
      {"flags byte 0xFF on a child", Head().Byte(0).Byte(0xFF).Short("TB").Short("b").Repeat(0, 3).Done(), 10,
       "flags (0xff) are not supported"},
      {"trailing bytes after the root", Head().Repeat(0, 2).Raw("xyz").Done(), 11,
       "3 bytes follow the end of the root object"},
      {"one trailing byte after the real form", real_with_tail, real.size(), "follow the end of the root object"},
      {"empty class name", Builder().Raw("TPF0").Byte(0).Short("a").Repeat(0, 2).Done(), 4, "empty class name"},
      {"empty component name", Builder().Raw("TPF0").Short("TA").Byte(0).Repeat(0, 2).Done(), 7,
       "empty component name"},
      {"property stored twice",
       Head()
           .Short("P")
           .Byte(kInt8)
           .Byte(1)
           .Short("Q")
           .Byte(kInt8)
           .Byte(2)
           .Short("P")
           .Byte(kInt8)
           .Byte(3)
           .Repeat(0, 2)
           .Done(),
       17, "property 'P' is stored twice"},
      {"null tag where a value is expected", Head().Short("P").Byte(0).Repeat(0, 2).Done(), 11, "null tag"},
      {"list closed, then the stream ends", Head().Short("P").Byte(static_cast<int>(Tag::List)).Byte(0).Done(), 13,
       "ends where a property name"},
      {"collection", Head().Short("P").Byte(static_cast<int>(Tag::Collection)).Repeat(0, 3).Done(), 11,
       "collection values are not supported"},
      // The root is depth 0; the 66th object down is one too deep. Each level takes 6 bytes.
      {"objects nested deeper than the limit", WriteStream(Nested(65)), 4 + 65 * 6, "nested deeper than 64"},
      {"lists nested deeper than the limit", WriteStream({"TA", "a", {{"P", NestedList(70)}}, {}}), 11 + 65,
       "values are nested deeper than 64"},
      // The object, its property and the list are three items: the 65,534th
      // False is one too many, and refused where it starts.
      {"more items than the limit",
       Head().Short("P").Byte(static_cast<int>(Tag::List)).Repeat(kFalse, 65534).Repeat(0, 3).Done(), 12 + 65533,
       "more than 65536 items (objects, properties, values and set members), the most a stream may hold"},
      {"more set members than the limit",
       Head().Short("P").Byte(static_cast<int>(Tag::Set)).Append(Members(65534)).Repeat(0, 3).Done(), 12 + 65533 * 2,
       "more than 65536 items"},
  };
}

// Each case must throw StreamError whose offset matches. Its message must contain the fragment and
// also a "byte N: " prefix that names that same offset.
TEST(StreamReader, RefusesBrokenStreams) {
  for (const BrokenCase& c : BrokenStreams()) {
    SCOPED_TRACE(c.name);
    try {
      ReadStream(c.bytes);
      ADD_FAILURE() << "read without complaint";
    } catch (const StreamError& e) {
      EXPECT_EQ(e.offset(), c.offset) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.fragment), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find("byte " + std::to_string(c.offset) + ": "), std::string::npos) << e.what();
    }
  }
}

// Objects at depths 0 to 64 and lists nested 64 deep are still accepted; together with the
// depth-65 cases, this pins the limit exactly.
TEST(StreamReader, NestingUpToTheLimitIsRead) {
  EXPECT_NO_THROW(ReadStream(WriteStream(Nested(64))));
  EXPECT_NO_THROW(ReadStream(WriteStream({"TA", "a", {{"P", NestedList(64)}}, {}})));
}

TEST(StreamReader, ItemsUpToTheLimitAreRead) {
  static_assert(gui::stream::kMaxItems == 65536);
  // The object, the property, the list and 65533 False items make 65536, exactly kMaxItems.
  const StoredObject list =
      ReadStream(Head().Short("P").Byte(static_cast<int>(Tag::List)).Repeat(kFalse, 65533).Repeat(0, 3).Done());
  EXPECT_EQ(list.properties.at(0).value.items.size(), 65533u);
  const StoredObject set =
      ReadStream(Head().Short("P").Byte(static_cast<int>(Tag::Set)).Append(Members(65533)).Repeat(0, 3).Done());
  EXPECT_EQ(set.properties.at(0).value.members.size(), 65533u);
}

// Every cut through a stream fails with an offset inside what is there.
void ExpectPrefixFails(const Bytes& bytes, std::size_t length) {
  // Shown with any failure, so the cut that broke can be seen.
  SCOPED_TRACE("first " + std::to_string(length) + " bytes");
  const Bytes prefix(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length));
  try {
    ReadStream(prefix);
    ADD_FAILURE() << "read without complaint";
  } catch (const StreamError& e) {
    const std::string message = e.what();
    // A cut shorter than the four signature bytes fails at offset 0 about the signature. Any
    // longer cut must fail between the end of the signature and the cut, saying that the stream
    // ends or that a length points past the end.
    if (length < 4) {
      EXPECT_EQ(e.offset(), 0u);
      EXPECT_NE(message.find("signature"), std::string::npos) << message;
    } else {
      EXPECT_GE(e.offset(), 4u) << message;
      EXPECT_LE(e.offset(), length) << message;
      const bool says_end =
          message.find("stream ends") != std::string::npos || message.find("points past the end") != std::string::npos;
      EXPECT_TRUE(says_end) << message;
    }
  }
}

TEST(StreamReader, EveryPrefixOfASmallStreamFailsCleanly) {
  const Bytes bytes = WriteStream(EveryTagTree());
  ASSERT_NO_THROW(ReadStream(bytes));
  // Every length short of the whole stream, starting from the empty one.
  for (std::size_t length = 0; length < bytes.size(); ++length) ExpectPrefixFails(bytes, length);
}

TEST(StreamReader, PrefixesOfTheRealStoredFormFailCleanly) {
  const Bytes bytes = ReadFileBytes(FORM_STREAM_PATH);
  // All cuts through the form's own properties and the icon's head, through
  // the controls at the end, and a sample of cuts through the icon's pixels.
  for (std::size_t length = 0; length < 400; ++length) ExpectPrefixFails(bytes, length);
  // Steps through the middle 997 bytes at a time, so each run checks a sample of cuts rather than
  // every one.
  for (std::size_t length = 400; length < bytes.size() - 400; length += 997) ExpectPrefixFails(bytes, length);
  for (std::size_t length = bytes.size() - 400; length < bytes.size(); ++length) ExpectPrefixFails(bytes, length);
}

}  // namespace
