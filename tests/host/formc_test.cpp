// The form compiler's reader: the description's syntax, and its faults with
// their place. (The formc program's files: formc_program_test.cpp.)

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "gui/core/stream/stream_error.h"
#include "gui/core/stream/stream_reader.h"
#include "gui/core/stream/stream_writer.h"
#include "tests/host/formc_fixtures.h"
#include "tools/formc/form_parser.h"

namespace {

namespace fs = std::filesystem;
using namespace formc_fixtures;
using gui::stream::StoredObject;
using gui::stream::Value;

// Strings as the stream holds them: quoted parts and character codes joined.
TEST(FormParser, JoinsStringPartsAndCharacterCodes) {
  // Each case pairs a value as written after "P = " with the exact bytes the parser must give back
  // as the property's text.
  struct Case {
    const char* value;
    std::string text;
  };
  // Examples: '' inside quotes is one apostrophe, #$41 is hex 0x41 = 65 and #$6a is 0x6a = 106,
  // and a code above 127 comes out as its UTF-8 bytes (#233 as two, #128512 as four); a '#'
  // followed by a space or other non-digit starts a comment, not a code.
  const Case cases[] = {
      {"'a'#13#10'b'", "a\r\nb"},
      {"#13#10'b'", "\r\nb"},
      {"'a'#13#10", "a\r\n"},
      {"'a' #9 'b'", "a\tb"},
      {"'it''s'#39", "it's'"},
      {"#0", std::string(1, '\0')},
      {"#$41#$6a", "Aj"},
      {"#233", "\xC3\xA9"},
      {"#128512", "\xF0\x9F\x98\x80"},
      {"'x' # a comment, not a code", "x"},
      {"'x'# a comment right after", "x"},
      {"'gr\xC3\xBC\xC3\x9F'", "gr\xC3\xBC\xC3\x9F"},
  };
  // Each value is wrapped in a one-property object, so the parsed text is always properties[0].
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    // The folder "." is enough here, since no case reads a picture file.
    const StoredObject root =
        formc::ParseForm("object A: TA\n  P = " + std::string(c.value) + "\nend\n", "t.form", ".");
    // ASSERT rather than EXPECT, so a wrong property count stops the case before properties[0] is
    // read.
    ASSERT_EQ(root.properties.size(), 1u);
    EXPECT_EQ(root.properties[0].value.text, c.text);
  }
}

// Line ends of every kind and a byte order mark give the same tree.
TEST(FormParser, ReadsEveryLineEndAndAByteOrderMark) {
  // The LF form is the reference; each variant below must parse to a tree equal to it.
  const std::string lf = "object A: TA\n  Left = 1\n  object B: TB\n  end\nend\n";
  const StoredObject expected = formc::ParseForm(lf, "t.form", ".");
  // One variant adds a UTF-8 byte order mark, one uses CRLF with no line end after the last 'end',
  // and one uses lone CR.
  const std::string others[] = {
      "\xEF\xBB\xBF" + lf,
      "object A: TA\r\n  Left = 1\r\n  object B: TB\r\n  end\r\nend",
      "object A: TA\r  Left = 1\r  object B: TB\r  end\rend\r",
  };
  // Whole trees are compared with ==, so any difference in names, values or children fails the
  // case.
  for (const std::string& text : others) EXPECT_TRUE(formc::ParseForm(text, "t.form", ".") == expected) << text;
}

// One description uses each value syntax once and is checked against a tree built by hand.
TEST(FormParser, ReadsEveryValueSyntax) {
  // The text also covers a comment line, '=' without spaces (Negative=-129), a comment after a
  // value, and hex data split over two lines with mixed-case digits.
  const std::string text =
      "# every value syntax\n"
      "object Root: TRoot\n"
      "  Small = 5\n"
      "  Negative=-129\n"
      "  Big = 4294967296\n"
      "  Smallest = -9223372036854775808\n"
      "  Text = 'It''s here'  # a comment after a value\n"
      "  Empty = ''\n"
      "  Long = '" +
      std::string(300, 'x') +
      "'\n"
      "  Flags = [ biSystemMenu,biMinimize ]\n"
      "  NoFlags = []\n"
      "  SpacedNoFlags = [ ]\n"
      "  Yes = True\n"
      "  No = False\n"
      "  Nothing = nil\n"
      "  Style = bsSingle\n"
      "  Data = {0A0b 0C\n"
      "          fF}\n"
      "  NoData = {}\n"
      "  Icon.Data = bitmap '../resources/robot.bmp'\n"
      "  object Child: TChild\n"
      "    Left = 8\n"
      "    object Leaf: TLeaf end\n"
      "  end\n"
      "end\n";
  // The expected bitmap value is the file's bytes with their count in front, so the count is added
  // here.
  Bytes icon = ReadBytes(fs::path(SOURCE_DIR) / "app" / "resources" / "robot.bmp");
  const auto size = static_cast<std::uint32_t>(icon.size());
  // The four count bytes go in low byte first: a size of 0x00001234 becomes 34 12 00 00.
  icon.insert(icon.begin(), {static_cast<std::uint8_t>(size), static_cast<std::uint8_t>(size >> 8),
                             static_cast<std::uint8_t>(size >> 16), static_cast<std::uint8_t>(size >> 24)});
  // The fields are class, name, properties in written order, then children; the child TChild holds
  // one property and the empty leaf TLeaf.
  const StoredObject expected{"TRoot",
                              "Root",
                              {
                                  {"Small", Value::Integer(5)},
                                  {"Negative", Value::Integer(-129)},
                                  {"Big", Value::Integer(4294967296)},
                                  {"Smallest", Value::Integer(std::numeric_limits<std::int64_t>::min())},
                                  {"Text", Value::Text("It's here")},
                                  {"Empty", Value::Text("")},
                                  {"Long", Value::Text(std::string(300, 'x'))},
                                  {"Flags", Value::Set({"biSystemMenu", "biMinimize"})},
                                  {"NoFlags", Value::Set({})},
                                  {"SpacedNoFlags", Value::Set({})},
                                  {"Yes", Value::Boolean(true)},
                                  {"No", Value::Boolean(false)},
                                  {"Nothing", Value::NilValue()},
                                  {"Style", Value::Identifier("bsSingle")},
                                  {"Data", Value::Binary({0x0A, 0x0B, 0x0C, 0xFF})},
                                  {"NoData", Value::Binary({})},
                                  {"Icon.Data", Value::Binary(icon)},
                              },
                              {{"TChild", "Child", {{"Left", Value::Integer(8)}}, {{"TLeaf", "Leaf", {}, {}}}}}};
  // The bitmap path is relative and is resolved from kUnitDir; the expected icon bytes presume it
  // reaches the same robot.bmp read above.
  const StoredObject parsed = formc::ParseForm(text, "t.form", kUnitDir);
  EXPECT_TRUE(parsed == expected);
  // == only says whether the trees differ, so this loop names the first property whose name or
  // value does.
  ASSERT_EQ(parsed.properties.size(), expected.properties.size());
  for (std::size_t i = 0; i < parsed.properties.size(); ++i) {
    EXPECT_EQ(parsed.properties[i].name, expected.properties[i].name);
    EXPECT_TRUE(parsed.properties[i].value == expected.properties[i].value) << expected.properties[i].name;
  }
  // Index 2 is Big: 4294967296 does not fit in 32 bits, so it must be tagged Int64; index 6 is
  // Long, whose 300 bytes exceed 255, so it must be a LongString.
  EXPECT_EQ(parsed.properties[2].value.tag, gui::stream::Tag::Int64);
  EXPECT_EQ(parsed.properties[6].value.tag, gui::stream::Tag::LongString);
}

TEST(FormParser, TheProgramsDescriptionGivesItsStoredForm) {
  // The unit's description is parsed with its own folder, so its pictures are found beside it.
  const StoredObject root = formc::ParseForm(ReadText(kUnitDir / "unit1.form"), "unit1.form", kUnitDir);
  // The stream written from the parsed tree must match the stored form file byte for byte.
  EXPECT_TRUE(gui::stream::WriteStream(root) == ReadBytes(FORM_STREAM_PATH));
}

// Builds `depth` objects, each inside the one before, then closes them all: Nested(2) is "object
// A0: TA\nobject A1: TA\nend\nend\n", so object i sits on line i + 1.
std::string Nested(int depth) {
  std::string text;
  for (int i = 0; i < depth; ++i) text += "object A" + std::to_string(i) + ": TA\n";
  for (int i = 0; i < depth; ++i) text += "end\n";
  return text;
}

// Each bad description must throw a ParseError whose message starts with the file name and the
// fault's place and contains a given fragment.
TEST(FormParser, ReportsFaultsWithTheirPlace) {
  struct Case {
    const char* name;
    std::string text;
    // Both counted from 1: in "object A TA" the ':' was expected at the 'T' of TA, which is column
    // 10.
    const char* place;  // line:column
    // Need only appear somewhere in the message, not match all of it.
    std::string fragment;
  };
  const std::string head = "object A: TA\n";
  const ScratchFolder scratch("formc_test_faults");
  // The folder's path as text, spliced into bitmap file names and into the expected messages.
  const std::string pictures = scratch.path().string();
  // Opening and closing the stream leaves a file of zero bytes.
  std::ofstream(scratch.path() / "empty.bmp").close();
  Bytes lying = ReadBytes(fs::path(SOURCE_DIR) / "app" / "resources" / "robot.bmp");
  lying[2] ^= 1;  // the header's file size, one off
  // The altered copy is written next to the empty file, so both are named by absolute paths.
  WriteBytes(scratch.path() / "lying.bmp", lying);
  // Picture faults found while reading the file are placed at the file name (2:22, after "
  // Icon.Data = bitmap "), and faults in the picture itself at the word bitmap (2:15); a missing
  // 'end' is placed at the name of the object it belongs to, column 10 after "  object ".
  const Case cases[] = {
      {"empty description", "", "1:1", "expected 'object'"},
      {"wrong first word", "form A: TA\nend\n", "1:1", "expected 'object'"},
      {"missing ':'", "object A TA\nend\n", "1:10", "expected ':'"},
      {"name starting with a digit", "object 1A: TA\nend\n", "1:8", "expected an object name"},
      {"missing end", head + "  Left = 1\n", "1:8", "missing 'end' for object 'A'"},
      {"missing end of a child", head + "  object B: TB\n", "2:10", "missing 'end' for object 'B'"},
      {"missing end of a child before a sibling",
       head + "  object B: TB\n    Left = 1\n  object C: TC\n  end\n  object D: TD\n  end\nend\n", "2:10",
       "missing 'end' for object 'B'"},
      {"missing end of a child, said by its end", head + "  object B: TB\n    object C: TC\n    end\nend\n", "2:10",
       "missing 'end' for object 'B'"},
      {"unterminated string", head + "  Caption = 'abc\nend\n", "2:13", "unterminated string"},
      {"unterminated string at the end", head + "  Caption = 'abc", "2:13", "unterminated string"},
      {"bad hex digit", head + "  Data = {0G}\nend\n", "2:12", "'G' is not a hex digit"},
      {"odd number of hex digits", head + "  Data = {0A1}\nend\n", "2:10", "odd number of hex digits"},
      {"odd hex digits across lines", head + "  Data = {0A\n    1}\nend\n", "2:10", "odd number of hex digits"},
      {"hex not closed", head + "  Data = {0A", "2:13", "missing '}'"},
      {"unknown file for bitmap", head + "  Icon.Data = bitmap 'nothere.bmp'\nend\n", "2:22", "cannot read"},
      {"bitmap naming a folder", head + "  Icon.Data = bitmap '.'\nend\n", "2:22", "cannot read"},
      {"bitmap naming a device", head + "  Icon.Data = bitmap '/dev/zero'\nend\n", "2:22", "cannot read"},
      {"bitmap that fails part-way", head + "  Icon.Data = bitmap '/proc/self/mem'\nend\n", "2:22", "cannot read"},
      {"bitmap without a file name", head + "  Icon.Data = bitmap\nend\n", "2:21", "expected the picture's file name"},
      {"empty picture", head + "  Icon.Data = bitmap '" + pictures + "/empty.bmp'\nend\n", "2:15",
       "picture '" + pictures + "/empty.bmp' cannot be shown: BMP: file too short"},
      {"picture whose header lies about its size", head + "  Icon.Data = bitmap '" + pictures + "/lying.bmp'\nend\n",
       "2:15", "picture '" + pictures + "/lying.bmp' cannot be shown: BMP: file size field says"},
      {"picture of another format", head + "  Icon.Data = bitmap 'unit1.form'\nend\n", "2:15",
       "cannot be shown: BMP: missing the \"BM\" signature"},
      {"text after the final end", head + "end\nobject B: TB\nend\n", "3:1", "unexpected text after the final 'end'"},
      {"stray character after the final end", head + "end\n;", "3:1", "unexpected text"},
      {"property set twice", head + "  Left = 1\n  Top = 2\n  Left = 3\nend\n", "4:3", "property 'Left' is set twice"},
      {"property set twice under a quoted name", head + "  '1 a' = 1\n  '1 a' = 2\nend\n", "3:3",
       "property '1 a' is set twice"},
      {"property set twice under a quoted name and a bare one", head + "  'Left' = 1\n  Left = 2\nend\n", "3:3",
       "property 'Left' is set twice"},
      {"integer out of range", head + "  Left = 9223372036854775808\nend\n", "2:10", "integer out of range"},
      {"negative integer out of range", head + "  Left = -9223372036854775809\nend\n", "2:10", "integer out of range"},
      {"minus without digits", head + "  Left = -x\nend\n", "2:11", "expected digits"},
      {"missing '='", head + "  Left 1\nend\n", "2:8", "expected '=' after 'Left', not '1'"},
      {"missing value", head + "  Left = )\nend\n", "2:10", "expected a value"},
      {"set not closed", head + "  F = [a, b\nend\n", "3:1", "expected ']'"},
      {"set with an empty member", head + "  F = [a,]\nend\n", "2:10", "expected a set member"},
      {"dot without a name", head + "  Icon. = 1\nend\n", "2:8", "expected a name after '.'"},
      {"name over 255 characters", head + "  " + std::string(256, 'n') + " = 1\nend\n", "2:3",
       "name longer than 255 characters"},
      {"dotted name over 255 characters",
       head + "  " + std::string(200, 'a') + "." + std::string(100, 'b') + " = 1\nend\n", "2:3",
       "name longer than 255 characters"},
      {"class name that would read as flags", "object A: " + std::string(240, 'T') + "\nend\n", "1:11",
       "class name longer than 239 characters"},
      {"objects nested too deep", Nested(66), "66:1", "objects nested deeper than 64"},
      // A value starts on the line of its '=': the next line is not taken as the value.
      {"value on the next line", head + "  Caption =\n  Left = 5\nend\n", "2:12", "missing value"},
      {"value on the next line after a comment", head + "  Caption = # later\n  'x'\nend\n", "2:20", "missing value"},
      {"'=' on the next line", head + "  Left\n  = 5\nend\n", "2:7", "expected '=' after 'Left'"},
      {"two values", head + "  Left = 1 2\nend\n", "2:12", "unexpected text after the value of 'Left'"},
      {"number with an exponent", head + "  V = 1e5\nend\n", "2:7", "'1e5' is not an integer"},
      {"number with a fraction", head + "  V = -1.5\nend\n", "2:7", "'-1.5' is not an integer"},
      {"number in C hex", head + "  V = 0x1F\nend\n", "2:7", "'0x1F' is not an integer"},
      // Bytes that would cut a message short or print raw are named instead.
      {"NUL in hex data", head + std::string("  Data = {0\0}\nend\n", 17), "2:12", "U+0000 is not a hex digit"},
      {"non-ASCII in hex data", head + "  Data = {0\xC3\xA9}\nend\n", "2:12", "U+00E9 is not a hex digit"},
      {"name with a letter outside ASCII", head + "  Caption\xC3\xA9 = 1\nend\n", "2:10",
       "expected '=' after 'Caption', not U+00E9"},
      // Character codes.
      {"character code that is a surrogate", head + "  C = 'a'#55296\nend\n", "2:10", "U+D800 is a UTF-16 surrogate"},
      {"character code past Unicode", head + "  C = #1114112\nend\n", "2:7", "beyond U+10FFFF"},
      {"character code without digits", head + "  C = 'a'#$\nend\n", "2:10", "expected the digits"},
      {"character code run into a name", head + "  C = #13x\nend\n", "2:7", "character code followed by 'x'"},
      // UTF-8, with the place of the first bad byte.
      {"invalid UTF-8 in a string",
       head + "  Caption = 'a\xFF"
              "b'\nend\n",
       "2:15", "byte 0xFF is not valid UTF-8"},
      {"invalid UTF-8 after a good character", head + "  Caption = '\xC3\xA9\xC3'\nend\n", "2:15",
       "byte 0xC3 is not valid UTF-8"},
      {"overlong UTF-8", head + "  Caption = '\xC0\x80'\nend\n", "2:14", "byte 0xC0 is not valid UTF-8"},
      {"UTF-8 surrogate", head + "  Caption = '\xED\xA0\x80'\nend\n", "2:14", "byte 0xED is not valid UTF-8"},
      {"invalid UTF-8 in a comment", "# \xFE\n" + head + "end\n", "1:3", "byte 0xFE is not valid UTF-8"},
      // Line ends: LF, CRLF and CR all count; a byte order mark is skipped.
      {"CR line ends", "object A: TA\r  Left = 1\r  Left = 2\rend\r", "3:3", "property 'Left' is set twice"},
      {"CRLF line ends", "object A: TA\r\n  Left = 1\r\n  Left = 2\r\nend\r\n", "3:3", "property 'Left' is set twice"},
      {"byte order mark",
       "\xEF\xBB\xBF"
       "object A TA\nend\n",
       "1:10", "expected ':'"},
      // Values that name their stored kind.
      {"int8 out of its range", head + "  V = int8 200\nend\n", "2:12", "integer out of range for int8"},
      {"kind without its value", head + "  V = int16\nend\n", "2:12", "expected a value after 'int16'"},
      {"short string over 255 bytes", head + "  V = string '" + std::string(256, 's') + "'\nend\n", "2:14",
       "a string of 256 bytes is too long for 'string'"},
      {"single of the wrong size", head + "  V = single {0000}\nend\n", "2:14", "'single' takes 4 bytes, not 2"},
      {"wide string of an odd size", head + "  V = wide {00}\nend\n", "2:12", "an even number of bytes"},
      {"currency with five places", head + "  V = currency 1.23456\nend\n", "2:16", "at most 4 decimal places"},
      {"currency out of range", head + "  V = currency 922337203685477.5808\nend\n", "2:16", "currency out of range"},
      {"list not closed", head + "  V = (1 2\nend\n", "2:7", "missing ')' to close this list"},
      {"empty quoted name", head + "  '' = 1\nend\n", "2:3", "empty name"},
      {"byte order mark not at the start",
       head + "\xEF\xBB\xBF"
              "end\n",
       "2:1", "expected a property name"},
  };
  // SCOPED_TRACE names the case, so a failure shows which description caused it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      // If this returns, the description was accepted, which is itself the failure.
      formc::ParseForm(c.text, "t.form", kUnitDir);
      ADD_FAILURE() << "parsed without complaint";
    } catch (const formc::ParseError& e) {
      const std::string message = e.what();
      // rfind with position 0 checks only for a match at the start, so the prefix
      // "t.form:line:column: " must begin the message.
      EXPECT_EQ(message.rfind("t.form:" + std::string(c.place) + ": ", 0), 0u) << message;
      EXPECT_NE(message.find(c.fragment), std::string::npos) << message;
      // Every byte must lie in 0x20..0x7E, so a NUL or a UTF-8 byte from the input must be written
      // as U+XXXX or 0xNN and never copied in raw.
      EXPECT_TRUE(std::all_of(message.begin(), message.end(), [](char b) { return b >= 0x20 && b < 0x7F; }))
          << "message with a byte that is not printable ASCII: " << message;
    }
  }
}

// A file of 4 MiB is read (and then judged as a picture); one byte more is
// refused before it is read. A picture ends where its pixels do: one byte
// after them, its header's size counting it, is refused, in a file or inline.
TEST(FormParser, RefusesAPictureOverItsLimitOrLongerThanItsPixels) {
  const ScratchFolder scratch("formc_test_picture");
  const fs::path& dir = scratch.path();
  std::ofstream(dir / "huge.bmp").close();
  // 4 << 20 is 4194304 bytes; one more, 4194305, must be refused before any byte is read.
  fs::resize_file(dir / "huge.bmp", (std::uintmax_t{4} << 20) + 1);  // sparse: no disk taken
  std::ofstream(dir / "limit.bmp").close();
  // Exactly the limit: the file is read, then refused as a picture, because a file of zero bytes
  // has no "BM" signature.
  fs::resize_file(dir / "limit.bmp", std::uintmax_t{4} << 20);
  // The test picture with one zero byte added after its pixels.
  Bytes padded = ReadBytes(kRobotPicture);
  padded.push_back(0);
  // The header's size field is rewritten to the new length, so the file size agrees and only the
  // trailing byte is at fault.
  padded[2] = static_cast<std::uint8_t>(padded.size());  // the header's file size, low bytes
  padded[3] = static_cast<std::uint8_t>(padded.size() >> 8);
  WriteBytes(dir / "padded.bmp", padded);
  // The same padded bytes spelled as hex, to give the picture inline in { } rather than from a
  // file.
  std::string padded_hex;
  for (const std::uint8_t byte : padded) {
    static const char digits[] = "0123456789ABCDEF";
    padded_hex += digits[byte >> 4];
    padded_hex += digits[byte & 0xF];
  }
  // The value follows "bitmap ", so a file name starts at column 22 and the word bitmap at 15.
  const std::string head = "object A: TA\n  Icon.Data = bitmap ";
  struct Case {
    std::string value;
    std::string message;
  };
  // Only the too-large file is placed at its name (2:22), since it is refused while reading; the
  // inline picture has no file name to quote.
  const Case cases[] = {
      {"'huge.bmp'", "t.form:2:22: cannot read the picture '" + (dir / "huge.bmp").string() +
                         "': it has 4194305 bytes, more than the 4194304 allowed"},
      {"'limit.bmp'", "t.form:2:15: picture '" + (dir / "limit.bmp").string() +
                          "' cannot be shown: BMP: missing the \"BM\" signature"},
      {"'padded.bmp'", "t.form:2:15: picture '" + (dir / "padded.bmp").string() +
                           "' cannot be shown: BMP: 1 bytes follow the pixel data: a picture ends where its pixels do"},
      {"{" + padded_hex + "}",
       "t.form:2:15: picture cannot be shown: BMP: 1 bytes follow the pixel data: a picture ends where its pixels do"},
  };
  for (const Case& c : cases) {
    try {
      formc::ParseForm(head + c.value + "\nend\n", "t.form", dir);
      ADD_FAILURE() << "parsed without complaint";
    } catch (const formc::ParseError& e) {
      // The whole message is compared, numbers included, not just a fragment.
      EXPECT_EQ(e.what(), c.message);
    }
  }
}

// One picture limit, 4 MiB with the headers, and so any width and height
// whose pixels fit in it: a tall picture and one of exactly 4 MiB are
// compiled; a header whose size needs more is refused naming the size, the
// bytes it needs and the limit, however large the size it gives.
TEST(FormParser, TakesEveryPictureWithinItsLimitAndNamesTheLimitPassed) {
  const ScratchFolder scratch("formc_test_picture_size");
  const fs::path& dir = scratch.path();
  // A picture of `width` x `height` pixels (negative: top row first) whose
  // pixels start at `pixels_at` and end the file.
  auto picture = [](std::int32_t width, std::int32_t height, std::uint32_t pixels_at, std::size_t file_size) {
    // Every byte not set below is 0x5A, so the pixels and any gap before them are filler.
    Bytes bmp(file_size, 0x5A);
    // Standard BMP layout: "BM", file size at offset 2, pixel offset at 10, a 40-byte info header
    // at 14, width at 18, height at 22, one plane, 24 bits per pixel and no compression at 30.
    bmp[0] = 'B';
    bmp[1] = 'M';
    PutU32(bmp, 2, static_cast<std::uint32_t>(file_size));
    PutU32(bmp, 10, pixels_at);
    PutU32(bmp, 14, 40);
    PutU32(bmp, 18, static_cast<std::uint32_t>(width));
    PutU32(bmp, 22, static_cast<std::uint32_t>(height));
    bmp[26] = 1;
    bmp[27] = 0;
    bmp[28] = 24;
    bmp[29] = 0;
    PutU32(bmp, 30, 0);
    return bmp;
  };
  // The one limit, 4194304 bytes, headers included.
  constexpr std::size_t kLimit = std::size_t{4} << 20;
  const std::string over = " (4 MiB) a picture may take";
  struct Case {
    const char* name;
    Bytes bmp;
    std::string message;  // empty: compiled
  };
  // Rows of 24-bit pixels are padded to 4 bytes: 1024 pixels take 3072 bytes, so 54 + 3072 x 1364
  // = 4190262 fits; 1365 rows take 4193280 bytes, leaving the pixels to start at 1024 in a file of
  // exactly 4 MiB; a row of 1398082 pixels is 4194246 bytes, padded to 4194248.
  const Case cases[] = {
      {"1024 x 1364, 4,190,262 bytes", picture(1024, 1364, 54, 54 + 3072 * 1364), ""},
      {"1024 x 1365 in exactly 4 MiB", picture(1024, 1365, static_cast<std::uint32_t>(kLimit - 3072 * 1365), kLimit),
       ""},
      {"a row of 1,398,082 pixels", picture(1398082, 1, 54, 54 + 4194248), ""},
      {"1024 x 1366 in 4 MiB, one row over", picture(1024, 1366, 54, kLimit),
       "a picture of 1024 x 1366 pixels needs 4196406 bytes, more than the 4194304" + over},
      {"1024 x 1366 top row first", picture(1024, -1366, 54, kLimit),
       "a picture of 1024 x 1366 pixels needs 4196406 bytes, more than the 4194304" + over},
      {"a row of 1,398,083 pixels, padded one over", picture(1398083, 1, 54, kLimit),
       "a picture of 1398083 x 1 pixels needs 4194306 bytes, more than the 4194304" + over},
      {"the largest size a header gives", picture(0x7FFFFFFF, std::numeric_limits<std::int32_t>::min(), 54, 4096),
       "a picture of 2147483647 x 2147483648 pixels needs 13835058055282163766 bytes, more than the 4194304" + over},
      {"no rows", picture(16, 0, 54, 54), "a picture of 16 x 0 pixels has none"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The same file name is rewritten for each case.
    WriteBytes(dir / "p.bmp", c.bmp);
    try {
      const StoredObject root = formc::ParseForm("object A: TA\n  Icon.Data = bitmap 'p.bmp'\nend\n", "t.form", dir);
      EXPECT_TRUE(c.message.empty()) << "compiled, not refused with: " << c.message;
      ASSERT_EQ(root.properties.size(), 1u);
      // An accepted picture is stored as its file plus the four-byte count in front.
      EXPECT_EQ(root.properties[0].value.bytes.size(), c.bmp.size() + 4) << "the picture stored whole";
    } catch (const formc::ParseError& e) {
      // A refusal must match the expected text exactly, placed at the word bitmap.
      EXPECT_EQ(e.what(), "t.form:2:15: picture '" + (dir / "p.bmp").string() + "' cannot be shown: BMP: " + c.message);
    }
  }
}

// A description may store no more than a stream may hold: the most
// pictures that fit are compiled, one more is refused at its property.
TEST(FormParser, RefusesAStoredFormOverItsLimitAtThePlaceItPassesIt) {
  // Builds one object with `pictures` bitmap properties named P0000, P0001 and so on; names of
  // equal length make every picture add the same number of bytes.
  auto form = [](int pictures) {
    std::string text = "object A: TA\n";
    char name[16];
    for (int i = 0; i < pictures; ++i) {
      std::snprintf(name, sizeof name, "P%04d", i);
      text += std::string("  ") + name + " = bitmap 'robot.bmp'\n";
    }
    return text + "end\n";
  };
  // The folder that holds robot.bmp, so each bare file name resolves.
  const fs::path resources = fs::path(SOURCE_DIR) / "app" / "resources";
  auto stored_size = [&](int pictures) {
    return gui::stream::WriteStream(formc::ParseForm(form(pictures), "t.form", resources)).size();
  };
  // The size with no pictures, and the size each picture adds to it.
  const std::size_t base = stored_size(0);
  const std::size_t each = stored_size(1) - base;
  // The most whole pictures that fit: the floor of the room left over by the bytes each picture
  // takes.
  const int most = static_cast<int>((gui::stream::kMaxStreamBytes - base) / each);
  EXPECT_LE(stored_size(most), gui::stream::kMaxStreamBytes);
  try {
    // One picture more must be refused while parsing, not only once written.
    formc::ParseForm(form(most + 1), "t.form", resources);
    ADD_FAILURE() << "parsed without complaint";
  } catch (const formc::ParseError& e) {
    // Property i is on line i + 2, so the extra picture, index most, is on line most + 2, at
    // column 3 where its name starts; the count given is the size up to and including that
    // property.
    EXPECT_EQ(
        std::string(e.what()).rfind("t.form:" + std::to_string(most + 2) +
                                        ":3: the stored form passes 16777216 bytes, the most a stored form "
                                        "may take, here (" +
                                        std::to_string(base + (most + 1) * each) + " bytes up to the end of this)",
                                    0),
        0u)
        << e.what();
  }
}

// The size the description counts toward the stored form's limit is the
// size written, for a value of every kind the text can give.
TEST(FormParser, CountsEveryValueKindAtTheSizeItIsWritten) {
  // One value for each kind the text can give, among them a nested list and a bitmap read from a
  // file.
  const char* const values[] = {
      "5",
      "-129",
      "100000",
      "4294967296",
      "int8 5",
      "int16 5",
      "int32 5",
      "int64 5",
      "currency 1.5",
      "'text'",
      "''",
      "'\xC3\xBC'",
      "string 'x'",
      "long 'x'",
      "utf8 'x'",
      "wide 'hi'",
      "[a, bc]",
      "[]",
      "True",
      "False",
      "nil",
      "bsSingle",
      "ident 'nil'",
      "{0A0B}",
      "{}",
      "single {0000803F}",
      "date {000000000040E540}",
      "extended {0000000000000080FF3F}",
      "(1 int16 2 ('x' [a]) ())",
      "()",
      "bitmap '../resources/robot.bmp'",
  };
  // The stream size of an object with no properties, to subtract from each case.
  const std::size_t bare = gui::stream::WriteStream(StoredObject{"TA", "A", {}, {}}).size();
  std::set<gui::stream::Tag> kinds;
  // 300 bytes, past 255, so that text is stored as a long string.
  const std::string long_text = "'" + std::string(300, 'l') + "'";
  std::vector<std::string> texts(std::begin(values), std::end(values));
  texts.push_back(long_text);
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    const StoredObject root = formc::ParseForm("object A: TA\n  P = " + text + "\nend\n", "t.form", kUnitDir);
    ASSERT_EQ(root.properties.size(), 1u);
    const Value& value = root.properties[0].value;
    kinds.insert(value.tag);
    // Only one level of list items is gathered; the kinds inside the nested list also appear
    // elsewhere in the list of values.
    for (const Value& item : value.items) kinds.insert(item.tag);
    // The property's name: its length byte and "P".
    EXPECT_EQ(gui::stream::WriteStream(root).size() - bare, 2 + gui::stream::StoredSize(value));
  }
  // Every kind but the two no description gives (Null, Collection).
  EXPECT_EQ(kinds.size(), 21u - 2u);
}

// A stored form of exactly the most a stream may take is compiled; one
// byte more is refused.
TEST(FormParser, AcceptsAStoredFormOfExactlyItsLimit) {
  // A long string: its size in the stream grows one byte with each byte.
  auto form = [](std::size_t text_bytes) {
    // Text longer than 255 bytes is a long string, so at this size and at the limit it has the
    // same overhead.
    return "object A: TA\n  Text = '" + std::string(text_bytes, 'x') + "'\nend\n";
  };
  constexpr std::size_t kSome = 1000;
  // The overhead: the written size for 1000 text bytes, less those 1000.
  const std::size_t base = gui::stream::WriteStream(formc::ParseForm(form(kSome), "t.form", ".")).size() - kSome;
  // The text length that makes the written stream exactly kMaxStreamBytes.
  const std::size_t most = gui::stream::kMaxStreamBytes - base;
  StoredObject root;
  ASSERT_NO_THROW(root = formc::ParseForm(form(most), "t.form", "."));
  EXPECT_EQ(gui::stream::WriteStream(root).size(), gui::stream::kMaxStreamBytes);
  // A single added byte must push the stored form over the limit and make the parse throw.
  EXPECT_THROW(formc::ParseForm(form(most + 1), "t.form", "."), formc::ParseError);
}

// 65 objects, the root and 64 levels inside it, are accepted; Nested(66) is refused at its 66th
// object.
TEST(FormParser, AcceptsNestingUpToItsLimit) { EXPECT_NO_THROW(formc::ParseForm(Nested(65), "t.form", kUnitDir)); }

// The description holds no more items than a stream may, counted as the
// stream reader counts them: the largest of each shape the one accepts, the
// other reads back; one item more, each refuses, the description at the
// item's place.
TEST(FormParser, CountsItemsToTheLimitAsTheStreamReaderDoes) {
  // The columns, line numbers and counts in the cases below are worked out from this limit.
  static_assert(gui::stream::kMaxItems == 65536);
  // Joins `count` copies of `part`.
  auto repeated = [](const std::string& part, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += part;
    return text;
  };
  struct Case {
    const char* name;
    // Builds a description that has `count` items of its shape.
    std::function<std::string(int)> text;  // with `count` items of the shape
    int most;                              // that the limit leaves room for
    std::function<void(StoredObject&)> add_one;
    const char* place;  // of the item one too many
  };
  // Every shape's count, together with the object and any property, comes to exactly 65536 items
  // at `most`.
  const Case cases[] = {
      // The object, the property and the list take three items.
      {"list items", [&](int n) { return "object A: TA\n  L = (" + repeated("1 ", n) + ")\nend\n"; }, 65533,
       [](StoredObject& root) { root.properties[0].value.items.push_back(Value::Integer(1)); },
       "2:131074"},  // column 8 + 2 x 65533
      {"set members", [&](int n) { return "object A: TA\n  S = [" + repeated("m, ", n - 1) + "m]\nend\n"; }, 65533,
       [](StoredObject& root) { root.properties[0].value.members.push_back("m"); }, "2:196607"},  // 8 + 3 x 65533
      // A property and its value take two: 32,768 of them make 65,537 with
      // the object, the last value one too many.
      {"properties",
       [](int n) {
         // Property i sits on line i + 2; for i = 32767, "  P32767 = 1" puts the value at column
         // 12.
         std::string text = "object A: TA\n";
         for (int i = 0; i < n; ++i) text += "  P" + std::to_string(i) + " = 1\n";
         return text + "end\n";
       },
       32767,
       [](StoredObject& root) {
         // One more property with its value: two items more, making 65538.
         root.properties.push_back({"Q", Value::Integer(1)});
       },
       "32769:12"},
      {"child objects", [&](int n) { return "object A: TA\n" + repeated("  object C: TC\n  end\n", n) + "end\n"; },
       65535,
       [](StoredObject& root) {
         root.children.push_back({"TC", "C", {}, {}});
       },
       "131072:3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StoredObject root;
    // The largest description of the shape must parse.
    ASSERT_NO_THROW(root = formc::ParseForm(c.text(c.most), "t.form", "."));
    // Its stream must read back, so the reader agrees it is within the limit.
    EXPECT_NO_THROW(gui::stream::ReadStream(gui::stream::WriteStream(root)));
    // The extra item is added to the tree directly, to check the reader by itself.
    c.add_one(root);
    // The reader must refuse the tree with one item more.
    EXPECT_THROW(gui::stream::ReadStream(gui::stream::WriteStream(root)), gui::stream::StreamError);
    try {
      // The parser must refuse the same excess in the text, placed at the item that passes the
      // limit.
      formc::ParseForm(c.text(c.most + 1), "t.form", ".");
      ADD_FAILURE() << "parsed without complaint";
    } catch (const formc::ParseError& e) {
      EXPECT_EQ(e.what(), "t.form:" + std::string(c.place) +
                              ": more than 65536 items (objects, properties, values and set members), the most a "
                              "stored form may hold");
    }
  }
}

}  // namespace
