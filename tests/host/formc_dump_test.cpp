// The form compiler's other direction: a stored form printed as its
// description, and that text compiled back to the very same bytes.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "gui/core/stream/icon_data.h"
#include "gui/core/stream/stream_reader.h"
#include "gui/core/stream/stream_writer.h"
#include "tests/host/stream_fixtures.h"
#include "tools/formc/form_parser.h"
#include "tools/formc/form_printer.h"

namespace {

namespace fs = std::filesystem;
using gui::stream::ReadStream;
using gui::stream::WriteStream;
using namespace stream_fixtures;

// The folder of the program's first unit, which holds the form description that the dump is
// compared with.
const fs::path kUnitDir = fs::path(SOURCE_DIR) / "app" / "unit1";

// Takes the file's bytes into a string unchanged, so text that is not UTF-8 comes back byte for
// byte.
std::string ReadText(const fs::path& path) {
  const Bytes bytes = ReadFileBytes(path.string().c_str());
  return std::string(bytes.begin(), bytes.end());
}

// Compiles a dump as formc does; no file is named in it, so nothing is read.
Bytes Compile(const std::string& text) { return WriteStream(formc::ParseForm(text, "dump.form", "/nonexistent")); }

// The round trip comes first: the stored form is printed, and that text must compile back to the
// same bytes. Only then is the text compared with the description.
TEST(FormDump, TheProgramsFormDumpsToItsDescription) {
  const Bytes bytes = ReadFileBytes(FORM_STREAM_PATH);
  // Because this is an ASSERT, a stream of any other size stops the test before any comparison
  // below.
  ASSERT_EQ(bytes.size(), 49887u);
  std::string text = formc::PrintForm(ReadStream(bytes));
  // When this fails, EXPECT_TRUE shows only the expression, where EXPECT_EQ would print both
  // vectors in full.
  EXPECT_TRUE(Compile(text) == bytes);

  // Line for line the program's own description, but for its comments and
  // the icon, which the dump carries inline.
  const std::string head = "  Icon.Data = bitmap {\n";
  // The inline icon runs from this head line to the first "}\n" after it. Adding 2 to icon_end
  // takes in that closing brace and its newline.
  const std::size_t icon = text.find(head);
  ASSERT_NE(icon, std::string::npos) << text.substr(0, 1000);
  const std::size_t icon_end = text.find("}\n", icon);
  ASSERT_NE(icon_end, std::string::npos);
  const std::string inline_icon = text.substr(icon, icon_end + 2 - icon);
  // The whole inline block becomes the one line that the description writes, so the icon's form is
  // the only place the two texts could differ.
  text.replace(icon, icon_end + 2 - icon, "  Icon.Data = bitmap '../resources/robot.bmp'\n");
  std::string description;
  const std::string source = ReadText(kUnitDir / "unit1.form");
  // Each line is taken together with its newline. A line is dropped when its first character is
  // '#'; blank lines and indentation are kept.
  for (std::size_t at = 0; at < source.size();) {
    const std::size_t end = source.find('\n', at) + 1;
    if (source[at] != '#') description += source.substr(at, end - at);
    at = end;
  }
  // The whole texts are compared, so the order of objects and properties and the indentation must
  // match too, not only the values.
  EXPECT_EQ(text, description);
  // The inline picture is the picture file, byte for byte.
  const Bytes picture = ReadFileBytes((fs::path(SOURCE_DIR) / "app" / "resources" / "robot.bmp").string().c_str());
  // A minimal form wrapped around the inline block is parsed, and its first property's bytes must
  // equal the picture file as framed by FrameIconData.
  const Bytes framed = gui::stream::FrameIconData(picture);
  EXPECT_TRUE(formc::ParseForm("object A: TA\n" + inline_icon + "end\n", "t.form", ".").properties.at(0).value.bytes ==
              framed);
}

// Gives count copies of text joined together; a count of zero or less gives "".
std::string Repeated(const std::string& text, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += text;
  return out;
}

// One object of class TA named a with one property P and no children, which prints as "object a:
// TA".
StoredObject OneProperty(Value value) { return {"TA", "a", {{"P", std::move(value)}}, {}}; }

// What each kind of value looks like, where the text has to name the
// stored kind, and where bytes are not text.
TEST(FormDump, WritesEachValueKindSoThatItReadsBackAsStored) {
  struct Case {
    Value value;
    std::string text;
  };
  // The cases cover several rules. Integers outside the default kind name their tag. A currency
  // value is stored in units of 10000, so 10000 prints as "currency 1" and 5 as "currency 0.0005".
  // A quote is doubled, and control characters become #n. Bytes that are not text become hex, and
  // identifiers that would read as a keyword, a number, or not a name at all are written with
  // ident.
  const Case cases[] = {
      {Value::Integer(5), "5"},
      {Value::Integer(-129), "-129"},
      {IntegerAs(Tag::Int16, 5), "int16 5"},
      {IntegerAs(Tag::Int32, -1), "int32 -1"},
      {IntegerAs(Tag::Int64, 251), "int64 251"},
      {IntegerAs(Tag::Currency, -1234567890123), "currency -123456789.0123"},
      {IntegerAs(Tag::Currency, 10000), "currency 1"},
      {IntegerAs(Tag::Currency, 5), "currency 0.0005"},
      {IntegerAs(Tag::Currency, std::numeric_limits<std::int64_t>::min()), "currency -922337203685477.5808"},
      {Value::Text(""), "''"},
      {Value::Text("it's"), "'it''s'"},
      {Value::Text("a\r\nb"), "'a'#13#10'b'"},
      {Value::Text("\t"), "#9"},
      {Value::Text("# not a comment"), "'# not a comment'"},
      {Value::Text("gr\xC3\xBC\xC3\x9F"), "'gr\xC3\xBC\xC3\x9F'"},
      {Value::Text("\xC2\x85"), "#133"},
      {TextAs(Tag::String, std::string("\xFF\x00", 2)), "string {FF00}"},
      {TextAs(Tag::LongString, "x"), "long 'x'"},
      {TextAs(Tag::LongString, "\xC0"), "long {C0}"},
      {TextAs(Tag::Utf8String, "\xC3\xBC"), "utf8 '\xC3\xBC'"},
      {Raw(Tag::WideString, {'h', 0, 'i', 0}), "wide 'hi'"},
      {Raw(Tag::WideString, {0x3D, 0xD8, 0x00, 0xDE}), "wide '\xF0\x9F\x98\x80'"},
      {Raw(Tag::WideString, {0x3D, 0xD8}), "wide {3DD8}"},
      {Value::Identifier("bsSingle"), "bsSingle"},
      {Value::Identifier("nil"), "ident 'nil'"},
      {Value::Identifier("int16"), "ident 'int16'"},
      {Value::Identifier("a b"), "ident 'a b'"},
      {Value::Identifier("\xFF"), "ident {FF}"},
      {Value::Identifier(""), "ident ''"},
      {Value::Set({"biSystemMenu", "b c", "end"}), "[biSystemMenu, 'b c', end]"},
      {Value::Set({}), "[]"},
      {Value::Boolean(true), "True"},
      {Value::NilValue(), "nil"},
      {Value::Binary({}), "{}"},
      {Value::Binary({0x0A, 0xFF}), "{0AFF}"},
      // Over 32 bytes: a line of 32 bytes at a time, the brace closing the last.
      {Value::Binary(Bytes(33, 0xAB)), "{\n    " + Repeated("AB", 32) + "\n    AB}"},
      {Raw(Tag::Single, {0, 0, 0x80, 0x3F}), "single {0000803F}"},
      {Raw(Tag::Date, {0, 0, 0, 0, 0, 0x40, 0xE5, 0x40}), "date {000000000040E540}"},
      {Raw(Tag::Extended, {0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x3F}), "extended {0000000000000080FF3F}"},
      {Value::List({}), "()"},
      {Value::List({Value::Integer(1), IntegerAs(Tag::Int16, 2), Value::List({})}), "(\n    1\n    int16 2\n    ())"},
  };
  // Each printed form must match exactly. Compiling it must also give the bytes that WriteStream
  // gives for the tree, so the printer and the parser agree on every stored kind.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const StoredObject tree = OneProperty(c.value);
    const std::string text = formc::PrintForm(tree);
    EXPECT_EQ(text, "object a: TA\n  P = " + c.text + "\nend\n");
    const Bytes bytes = WriteStream(tree);
    EXPECT_TRUE(Compile(text) == bytes) << text;
  }
}

// Strings where the text's own choice of kind changes (255 and 256 bytes),
// and wide strings that are not well-formed UTF-16: each kind is named
// where the text alone would store another, and what is not text is hex,
// so that each compiles back to its own bytes.
TEST(FormDump, StringsAtTheEdgesOfEachKindRoundTrip) {
  // `count` UTF-16 units of 'w', little-endian.
  auto wide = [](std::size_t count) {
    Bytes bytes;
    // Each unit is the byte 'w' followed by 0, so 128 units fill 256 bytes.
    for (std::size_t i = 0; i < count; ++i) bytes.insert(bytes.end(), {'w', 0});
    return bytes;
  };
  // Puts each 16-bit unit low byte first. For example, units({'a', 0xDC00}) gives 61 00 00 DC,
  // which is why those cases expect hex that begins "6100".
  auto units = [](std::initializer_list<std::uint16_t> list) {
    Bytes bytes;
    for (const std::uint16_t unit : list) {
      bytes.push_back(static_cast<std::uint8_t>(unit));
      bytes.push_back(static_cast<std::uint8_t>(unit >> 8));
    }
    return bytes;
  };
  struct Case {
    std::string name;
    Value value;
    // Only this prefix is checked, because the printed values of these cases run to hundreds of
    // characters.
    std::string starts;  // how the printed value begins
  };
  // The 255 and 256 cases sit on either side of the length where bare text changes the kind it
  // stores. A LongString of 255 plain bytes must print as "long '...'", while one of 256 prints as
  // bare text, since bare text of that length compiles back as LongString.
  std::vector<Case> cases = {
      {"string of 255 bytes", TextAs(Tag::String, std::string(255, 's')), "'sss"},
      {"string of 255 bytes that are not UTF-8", TextAs(Tag::String, std::string(255, '\xFE')), "string {"},
      {"long of 255 bytes", TextAs(Tag::LongString, std::string(255, 'l')), "long 'lll"},
      {"long of 256 bytes", TextAs(Tag::LongString, std::string(256, 'l')), "'lll"},
      {"long of 255 bytes that are not UTF-8", TextAs(Tag::LongString, std::string(255, '\xFE')), "long {"},
      {"long of 256 bytes that are not UTF-8", TextAs(Tag::LongString, std::string(256, '\xFE')), "long {"},
      {"utf8 of 255 bytes", TextAs(Tag::Utf8String, std::string(255, 'u')), "utf8 'uuu"},
      {"utf8 of 256 bytes", TextAs(Tag::Utf8String, std::string(256, 'u')), "utf8 'uuu"},
      {"utf8 of 256 bytes that are not UTF-8", TextAs(Tag::Utf8String, std::string(256, '\xFE')), "utf8 {"},
      {"wide of 255 units", Raw(Tag::WideString, wide(255)), "wide 'www"},
      {"wide of 256 units", Raw(Tag::WideString, wide(256)), "wide 'www"},
      {"wide of 128 units, 256 bytes", Raw(Tag::WideString, wide(128)), "wide 'www"},
      {"wide, a lone low surrogate", Raw(Tag::WideString, units({'a', 0xDC00, 'b'})), "wide {6100"},
      {"wide, a lone low surrogate at the top of its range", Raw(Tag::WideString, units({'a', 0xDFFF, 'b'})),
       "wide {6100"},
      {"wide, a lone high surrogate at the top of its range", Raw(Tag::WideString, units({'a', 0xDBFF, 'b'})),
       "wide {6100"},
      {"wide, a high surrogate at the end", Raw(Tag::WideString, units({'a', 0xD800})), "wide {6100"},
      {"wide, a high surrogate before a non-surrogate", Raw(Tag::WideString, units({0xDBFF, 'x'})), "wide {FFDB"},
      {"wide, two high surrogates", Raw(Tag::WideString, units({0xD800, 0xD800, 0xDC00})), "wide {00D8"},
      {"wide, a low surrogate before a high one", Raw(Tag::WideString, units({0xDC00, 0xD800})), "wide {00DC"},
      {"wide, a whole pair", Raw(Tag::WideString, units({0xD83D, 0xDE00})), "wide '\xF0\x9F\x98\x80'"},
  };
  // Unlike the table above, each stream is read back with ReadStream before it is printed, so the
  // dump starts from what the reader makes of the bytes.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes bytes = WriteStream(OneProperty(c.value));
    const std::string text = formc::PrintForm(ReadStream(bytes));
    const std::string head = "object a: TA\n  P = ";
    // rfind(head, 0) can match only at position 0, so this checks that the text begins with the
    // header.
    ASSERT_EQ(text.rfind(head, 0), 0u) << text;
    EXPECT_EQ(text.substr(head.size(), c.starts.size()), c.starts) << text;
    // A ParseError is reported as a failure of its own kind, which tells a dump formc refuses
    // apart from one that compiles to other bytes.
    try {
      EXPECT_TRUE(Compile(text) == bytes) << text;
    } catch (const formc::ParseError& e) {
      ADD_FAILURE() << "formc refuses its own dump: " << e.what() << "\n" << text;
    }
  }
}

// Names the stream holds but a bare name cannot show.
TEST(FormDump, WritesAnyNameSoThatItReadsBack) {
  // 255 bytes, beside names with a space, keywords, dots at the edges or doubled, a leading digit
  // or '#', and a byte that is not UTF-8.
  const std::string longest(255, 'n');
  StoredObject root{"T X", "my form", {}, {}};
  for (const char* name : {"a b", "end", "object", ".x", "x.", "a..b", "Icon.Data", "1st", "#13", "\xFF"}) {
    root.properties.push_back({name, Value::Integer(1)});
  }
  root.properties.push_back({longest, Value::Integer(2)});
  // A child of class "ü" named "end", with a grandchild named "object", so keywords appear as
  // object names and a non-ASCII name appears as a class.
  root.children.push_back({"\xC3\xBC", "end", {}, {{"TLeaf", "object", {}, {}}}});
  const Bytes bytes = WriteStream(root);
  const std::string text = formc::PrintForm(ReadStream(bytes));
  EXPECT_TRUE(Compile(text) == bytes) << text;
  // These checks show which names are quoted. "end" is quoted as a property but bare as an object
  // name, Icon.Data stays bare, and the byte FF is written as {FF}.
  EXPECT_NE(text.find("object 'my form': 'T X'\n"), std::string::npos) << text;
  EXPECT_NE(text.find("  'end' = 1\n"), std::string::npos) << text;
  EXPECT_NE(text.find("  Icon.Data = 1\n"), std::string::npos) << text;
  EXPECT_NE(text.find("  {FF} = 1\n"), std::string::npos) << text;
  EXPECT_NE(text.find("  object end: '\xC3\xBC'\n"), std::string::npos) << text;
}

// Every stream of the stream tests that the reader accepts, and the streams
// that take the text to its edges, come back byte for byte.
TEST(FormDump, EveryStreamRoundTripsThroughText) {
  struct Case {
    std::string name;
    Bytes bytes;
  };
  std::vector<Case> cases = {
      {"the program's form", ReadFileBytes(FORM_STREAM_PATH)},
      {"every tag the writer handles", WriteStream(EveryTagTree())},
      {"objects nested to the limit", WriteStream(Nested(64))},
      {"lists nested to the limit", WriteStream(OneProperty(NestedList(64)))},
  };
  // Adds one stream for each tag the writer never writes, made by the fixtures, so the printer
  // must also handle tags that only the reader meets.
  for (const NeverWrittenTag& c : NeverWrittenTags()) {
    cases.push_back({"never written: " + std::string(gui::stream::TagName(c.tag)), NeverWrittenTagStream(c)});
  }
  for (const std::int64_t integer : {std::numeric_limits<std::int64_t>::min(), std::int64_t{-1}, std::int64_t{0},
                                     std::numeric_limits<std::int64_t>::max()}) {
    for (const Tag tag : {Tag::Int8, Tag::Int16, Tag::Int32, Tag::Int64, Tag::Currency}) {
      // Currency counts as 64 bits, like Int64.
      const int bits = tag == Tag::Int8 ? 8 : tag == Tag::Int16 ? 16 : tag == Tag::Int32 ? 32 : 64;
      // Shifting the 64-bit extremes right gives values that fit each width. For 16 bits, the
      // minimum shifted by 48 is -32768 and the maximum shifted by 49 is 16383, while -1 and 0 are
      // unchanged.
      const std::int64_t value =
          bits == 64 ? integer : (integer < 0 ? integer >> (64 - bits) : integer >> (64 - bits + 1));
      cases.push_back({std::string(gui::stream::TagName(tag)) + " " + std::to_string(value),
                       WriteStream(OneProperty(IntegerAs(tag, value)))});
    }
  }
  // Each length is used twice: once as plain text of 'q', and once as 0xFE bytes stored as String
  // up to 255 and as LongString above that.
  for (const std::size_t length : {0, 255, 256, 70000}) {
    cases.push_back(
        {"text of " + std::to_string(length), WriteStream(OneProperty(Value::Text(std::string(length, 'q'))))});
    cases.push_back(
        {"bytes of " + std::to_string(length),
         WriteStream(OneProperty(TextAs(length > 255 ? Tag::LongString : Tag::String, std::string(length, '\xFE'))))});
  }
  const Bytes picture = ReadFileBytes((fs::path(SOURCE_DIR) / "app" / "resources" / "robot.bmp").string().c_str());
  // The first framed byte is changed, by flipping its low bit here and by lowering it by one
  // below. The frame's count then no longer fits the picture, yet the dump must still give back
  // these exact bytes.
  Bytes miscounted = gui::stream::FrameIconData(picture);
  miscounted[0] ^= 1;
  cases.push_back({"a picture", WriteStream(OneProperty(Value::Binary(gui::stream::FrameIconData(picture))))});
  cases.push_back({"a picture with a wrong count", WriteStream(OneProperty(Value::Binary(miscounted)))});
  Bytes undercounted = gui::stream::FrameIconData(picture);
  undercounted[0] -= 1;
  cases.push_back({"a picture whose count is too small", WriteStream(OneProperty(Value::Binary(undercounted)))});
  // Seventy bytes of 1 framed as icon data, which are not a picture.
  cases.push_back(
      {"a framed non-picture", WriteStream(OneProperty(Value::Binary(gui::stream::FrameIconData(Bytes(70, 1)))))});
  // Every byte below 0x20, then 0x7F, the quote, '#', both braces and two multi-byte UTF-8
  // sequences, which together use each way the printer quotes or escapes text.
  cases.push_back({"every control character", WriteStream(OneProperty(Value::Text([] {
                     std::string all;
                     for (int c = 0; c < 0x20; ++c) all += static_cast<char>(c);
                     return all + "\x7F'#{}\xC2\x80\xEF\xBB\xBF";
                   }())))});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string text = formc::PrintForm(ReadStream(c.bytes));
    // The text is cut to 2000 characters in the message, because some of these dumps run to tens
    // of thousands.
    EXPECT_TRUE(Compile(text) == c.bytes) << text.substr(0, 2000);
  }
}

}  // namespace
