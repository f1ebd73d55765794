/*
 * Turns a form's text into a gui::stream::StoredObject tree, failing with a ParseError that names
 * the file, line and column. The text is normalized first (byte order mark dropped, every line end
 * made "\n"), and then checked as UTF-8. A recursive-descent Parser then reads one root object,
 * its properties and its child objects, and records where each name and value starts in
 * ObjectPlaces. While it reads, the Parser counts items and stored bytes against the stream
 * reader's limits, so anything it accepts can be read back. Bitmap values read BMP files from the
 * form's folder and note each one in `pictures`.
 */
#include "tools/formc/form_parser.h"

#include <cctype>
#include <cstdio>
#include <limits>
#include <optional>
#include <unordered_set>
#include <vector>

#include "gui/core/bitmap.h"
#include "gui/core/stream/icon_data.h"
#include "gui/core/stream/stream_reader.h"
#include "gui/core/stream/stream_writer.h"
#include "tools/formc/files.h"
#include "tools/formc/form_syntax.h"
#include "tools/formc/text.h"

namespace formc {

using gui::stream::StoredObject;
using gui::stream::StoredProperty;
using gui::stream::Tag;
using gui::stream::Value;

namespace {

// A file name may hold any byte, a newline too.
std::string Place(const std::string& file, int line, int column) {
  return Escaped(file) + ":" + std::to_string(line) + ":" + std::to_string(column);
}

}  // namespace

// The message reads as place, colon, message, so every parse error starts with where it happened.
ParseError::ParseError(const std::string& file, int line, int column, const std::string& message)
    : std::runtime_error(Place(file, line, column) + ": " + message) {}

namespace {

// The stream reader's limit, so that whatever it reads can be written as text and back.
constexpr int kMaxDepth = gui::stream::kMaxNesting;

// The text with its byte order mark dropped and every line ending made "\n".
// Only line ends change, so columns stay as the author sees them.
std::string Normalized(std::string_view text) {
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r') {
      out += text[i];
    } else {
      out += '\n';
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    }
  }
  return out;
}

// Reads by byte through `text_`, keeping `pos_`, `line_` and `column_` in step through Advance
// alone, so that every Mark taken by Here can be rewound to or reported.
class Parser {
  struct Mark {
    std::size_t pos;
    int line;
    int column;
  };

 public:
  Parser(std::string_view text, const std::string& file, const std::filesystem::path& base_dir,
         std::vector<FileRead>* pictures)
      : text_(text), file_(file), base_dir_(base_dir), pictures_(pictures) {}

  // Each call resets `places` and reads exactly one object, after which only spaces and comments
  // may remain.
  StoredObject ParseRoot(ObjectPlaces& places) {
    places = {};
    if (const std::size_t bad = FindInvalidUtf8(text_); bad != std::string_view::npos) {
      while (pos_ < bad) Advance();
      char byte[8];
      std::snprintf(byte, sizeof byte, "0x%02X", static_cast<unsigned char>(text_[bad]));
      Fail(std::string("byte ") + byte + " is not valid UTF-8; the form text must be UTF-8");
    }
    SkipSpace();
    StoredObject root = ParseObject(0, places);
    SkipSpace();
    if (!AtEnd()) Fail("unexpected text after the final 'end'");
    return root;
  }

 private:
  // Reads 'object NAME : CLASS', then one property per line or nested objects, up to its 'end'.
  // `places` receives this object's positions, with one entry in `children` for each child, in
  // order.
  StoredObject ParseObject(int depth, ObjectPlaces& places) {
    if (depth > kMaxDepth) Fail("objects nested deeper than " + std::to_string(kMaxDepth));
    CountItem(Here());
    const Mark object_at = Here();
    ExpectWord("object");
    StoredObject object;
    SkipSpace();
    const Mark name_at = Here();
    places.name = Position(name_at);
    object.name = ParseAnyName("an object name");
    SkipSpace();
    Expect(':');
    SkipSpace();
    const Mark class_at = Here();
    places.class_name = Position(class_at);
    object.class_name = ParseAnyName("a class name");
    if (object.class_name.size() >= 0xF0) FailAt(class_at, "class name longer than 239 characters");
    // Its names and the ends of its property and child lists.
    CountBytes(class_at, 1 + object.class_name.size() + 1 + object.name.size() + 2);
    // Each name once: a set, so that many properties cost no more each.
    std::unordered_set<std::string> names;
    while (true) {
      SkipSpace();
      // If the text ends inside a nested object, its own 'end' was taken by a parent. Suppose a
      // child at column 3 lacks its 'end' and the root's 'end' sits at column 1. The child takes
      // that 'end', notes itself in `unclosed_`, and returns. The root then runs out of text, and
      // the error names the child, not the root.
      if (AtEnd()) {
        if (unclosed_) FailAt(unclosed_->at, "missing 'end' for object " + Quoted(unclosed_->name));
        FailAt(name_at, "missing 'end' for object " + Quoted(object.name));
      }
      const Mark start = Here();
      std::string word;
      // Only bare words can be 'end', 'object' or dotted names such as Font.Size. Quoted or hex
      // names go through ParseAnyName and are always property names.
      if (IsNameStart(Peek())) {
        word = ParseDottedName("a property name, 'object' or 'end'");
        // An 'end' left of this object's 'object', or a child that starts no
        // further right: by its layout, the object should have ended here.
        const bool laid_out_as_closed =
            word == "end" ? start.column < object_at.column : word == "object" && start.column <= object_at.column;
        if (laid_out_as_closed && !unclosed_) unclosed_ = Unclosed{name_at, object.name};
        if (word == "end") break;
        if (word == "object") {
          // Rewinds so that the child's ParseObject reads 'object' itself and counts its own item
          // and depth.
          Rewind(start);
          places.children.emplace_back();
          object.children.push_back(ParseObject(depth + 1, places.children.back()));
          continue;
        }
      } else {
        word = ParseAnyName("a property name, 'object' or 'end'");
      }
      // Each object has its own set, so a child may repeat a parent's property name.
      if (!names.insert(word).second) FailAt(start, "property " + Quoted(word) + " is set twice");
      CountItem(start);
      SkipLineSpace();
      // The name, its '=' and the start of its value must share one line. A list may run onto
      // further lines, but its last line must end after the ')'.
      if (AtLineEnd()) Fail("expected '=' after " + Quoted(word) + " on the same line");
      if (Peek() != '=') Fail("expected '=' after " + Quoted(word) + ", not " + DescribeCharacter(PeekCharacter()));
      Advance();
      SkipLineSpace();
      if (AtLineEnd()) Fail("missing value: the value of " + Quoted(word) + " starts on the line of its '='");
      // Positions are taken before the value is read: the name's start and the value's start.
      places.properties.push_back({Position(start), Position(Here())});
      object.properties.push_back({word, ParseValue(depth), 0});
      // One byte for the name's length, the name, then the value's stored size.
      CountBytes(start, 1 + word.size() + gui::stream::StoredSize(object.properties.back().value));
      SkipLineSpace();
      if (!AtLineEnd()) Fail("unexpected text after the value of " + Quoted(word));
    }
    return object;
  }

  // Chooses the value's kind by its first character, and then by its word. Any word not known here
  // becomes an identifier. Lists pass depth + 1, so nesting by lists meets the same limit as
  // nesting by objects.
  Value ParseValue(int depth) {
    if (depth > kMaxDepth) Fail("values nested deeper than " + std::to_string(kMaxDepth));
    CountItem(Here());
    const char c = Peek();
    // '#' followed by a digit or '$' is a character code, and so the start of a string. Any other
    // '#' starts a comment.
    if (c == '\'' || IsCharacterCode()) return Value::Text(ParseString());
    if (c == '[') return ParseSet();
    if (c == '{') return Value::Binary(ParseHex());
    if (c == '(') return ParseList(depth);
    // Only whole numbers are read here. A currency value needs its 'currency' word.
    if (c == '-' || IsDigit(c)) return Value::Integer(ParseInteger());
    const Mark start = Here();
    const std::string word = ParseName("a value");
    if (word == "True") return Value::Boolean(true);
    if (word == "False") return Value::Boolean(false);
    if (word == "nil") return Value::NilValue();
    if (word == "bitmap") return ParseBitmap(start);
    if (IsValueWord(word)) return ParseTagged(word, start);
    return Value::Identifier(word);
  }

  // ( value value ... ): items on as many lines as they need.
  Value ParseList(int depth) {
    const Mark open = Here();
    Expect('(');
    std::vector<Value> items;
    while (true) {
      SkipSpace();
      if (AtEnd()) FailAt(open, "missing ')' to close this list");
      if (Peek() == ')') break;
      items.push_back(ParseValue(depth + 1));
    }
    Advance();
    return Value::List(std::move(items));
  }

  // A value in a stored form other than the one its text would get by itself:
  // `int16 5`, `long 'text'`, `ident 'nil'`, `single {0000803F}`.
  Value ParseTagged(const std::string& word, const Mark& start) {
    // The tagged value must start on the tag's line, as with a property's '='.
    SkipLineSpace();
    if (AtLineEnd()) Fail("expected a value after " + Quoted(word) + " on the same line");
    Value value;
    const Mark at = Here();
    // Range errors point at the value, not at the tag: 'int8 200' fails since 200 > 127.
    auto integer = [&](Tag tag, std::int64_t min, std::int64_t max) {
      value.tag = tag;
      value.integer = ParseInteger();
      if (value.integer < min || value.integer > max) FailAt(at, "integer out of range for " + word);
    };
    using Limits8 = std::numeric_limits<std::int8_t>;
    using Limits16 = std::numeric_limits<std::int16_t>;
    using Limits32 = std::numeric_limits<std::int32_t>;
    using Limits64 = std::numeric_limits<std::int64_t>;
    if (word == "int8") {
      integer(Tag::Int8, Limits8::min(), Limits8::max());
    } else if (word == "int16") {
      integer(Tag::Int16, Limits16::min(), Limits16::max());
    } else if (word == "int32") {
      integer(Tag::Int32, Limits32::min(), Limits32::max());
    } else if (word == "int64") {
      integer(Tag::Int64, Limits64::min(), Limits64::max());
    } else if (word == "currency") {
      value.tag = Tag::Currency;
      value.integer = ParseCurrency();
    } else if (word == "string" || word == "long" || word == "utf8") {
      value.tag = word == "string" ? Tag::String : word == "long" ? Tag::LongString : Tag::Utf8String;
      value.text = ParseText();
      // The limit counts bytes, so 200 two-byte characters (400 bytes) fail. 'long' and 'utf8'
      // have no such limit here.
      if (value.tag == Tag::String && value.text.size() > 255) {
        FailAt(at,
               "a string of " + std::to_string(value.text.size()) + " bytes is too long for 'string' (255 at most)");
      }
    } else if (word == "wide") {
      value.tag = Tag::WideString;
      // Hex is taken as UTF-16 units already, two bytes each. Text is converted from UTF-8.
      if (Peek() == '{') {
        value.bytes = ParseHex();
        if (value.bytes.size() % 2 != 0) FailAt(at, "a wide string takes an even number of bytes (2 a unit)");
      } else {
        value.bytes = Utf16(ParseTextOnly());
      }
    } else if (word == "ident") {
      value.tag = Tag::Ident;
      value.text = ParseText();  // empty too: the stream can hold that
      if (value.text.size() > 255) FailAt(at, "identifier longer than 255 characters");
    } else if (word == "single" || word == "date" || word == "extended") {
      // These are taken only as hex of their exact size, never as decimal text.
      value.tag = word == "single" ? Tag::Single : word == "date" ? Tag::Date : Tag::Extended;
      const std::size_t size = word == "single" ? 4 : word == "date" ? 8 : 10;
      if (Peek() != '{') Fail("expected the " + std::to_string(size) + " bytes of " + Quoted(word) + " in braces");
      value.bytes = ParseHex();
      if (value.bytes.size() != size) {
        FailAt(at,
               Quoted(word) + " takes " + std::to_string(size) + " bytes, not " + std::to_string(value.bytes.size()));
      }
    } else {
      // Reached for a word that IsValueWord accepts but none of the branches above handles.
      FailAt(start, "unexpected " + Quoted(word));
    }
    return value;
  }

  // A decimal with at most four places: the int64 it stands for is scaled by 10,000.
  std::int64_t ParseCurrency() {
    const Mark start = Here();
    const bool negative = Peek() == '-';
    if (negative) Advance();
    if (AtEnd() || !IsDigit(Peek())) Fail("expected digits");
    std::uint64_t magnitude = 0;
    bool out_of_range = false;
    auto digit = [&](int d) {
      // Checked before multiplying. Once set, the flag stays set, so later digits cannot clear an
      // overflow.
      if (magnitude > (std::numeric_limits<std::uint64_t>::max() - d) / 10) out_of_range = true;
      magnitude = magnitude * 10 + d;
    };
    while (!AtEnd() && IsDigit(Peek())) digit(Advance() - '0');
    int places = 0;
    if (!AtEnd() && Peek() == '.') {
      Advance();
      while (!AtEnd() && IsDigit(Peek())) {
        // A fifth decimal digit fails at once, before it is added.
        if (++places > 4) FailAt(start, "a currency value has at most 4 decimal places");
        digit(Advance() - '0');
      }
      if (places == 0) Fail("expected digits after '.'");
    }
    // Rejects forms like '1.5e3' or '12x' that run into name characters.
    if (!AtEnd() && IsNameChar(Peek())) FailAt(start, "expected a currency value such as -12.5");
    for (; places < 4; ++places) digit(0);
    // The magnitude may be 2^63 only when negative, which gives the smallest int64.
    const std::uint64_t limit = std::uint64_t{1} << 63;
    if (out_of_range || magnitude > limit || (!negative && magnitude == limit)) FailAt(start, "currency out of range");
    // Negates in unsigned arithmetic, so that 2^63 becomes the smallest int64 without signed
    // overflow.
    return negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
  }

  // Text as a string or, for bytes that are not UTF-8 text, as hex in braces.
  std::string ParseText() {
    if (!AtEnd() && Peek() == '{') {
      const std::vector<std::uint8_t> bytes = ParseHex();
      return std::string(bytes.begin(), bytes.end());
    }
    return ParseTextOnly();
  }

  std::string ParseTextOnly() {
    if (AtEnd() || (Peek() != '\'' && !IsCharacterCode())) Fail("expected a string");
    return ParseString();
  }

  // UTF-16 units, little-endian, for the UTF-8 text.
  static std::vector<std::uint8_t> Utf16(const std::string& text) {
    std::vector<std::uint8_t> units;
    auto unit = [&](char32_t u) {
      units.push_back(static_cast<std::uint8_t>(u));
      units.push_back(static_cast<std::uint8_t>(u >> 8));
    };
    for (std::size_t at = 0; at < text.size();) {
      const char32_t c = DecodeUtf8(text, at);
      // Above U+FFFF a character takes a surrogate pair. U+1F600 gives 0xD83D then 0xDE00, stored
      // as bytes 3D D8 00 DE, each unit low byte first.
      if (c < 0x10000) {
        unit(c);
      } else {
        unit(0xD800 + ((c - 0x10000) >> 10));
        unit(0xDC00 + ((c - 0x10000) & 0x3FF));
      }
    }
    return units;
  }

  // A name the stream can hold: 1 to 255 bytes.
  void CheckName(const Mark& at, const std::string& name) {
    // Bare names pass ParseName's checks, and this gives quoted or hex names the same limits.
    if (name.empty()) FailAt(at, "empty name");
    if (name.size() > 255) FailAt(at, "name longer than 255 characters");
  }

  // A bare name, or any other in quotes (or as hex in braces).
  std::string ParseAnyName(const std::string& what) {
    if (!AtEnd() && IsNameStart(Peek())) return ParseName(what);
    const Mark at = Here();
    if (AtEnd() || (Peek() != '\'' && Peek() != '{' && !IsCharacterCode())) Fail("expected " + what);
    std::string name = ParseText();
    CheckName(at, name);
    return name;
  }

  std::int64_t ParseInteger() {
    const Mark start = Here();
    const bool negative = Peek() == '-';
    if (negative) Advance();
    if (AtEnd() || !IsDigit(Peek())) Fail("expected digits");
    // Accumulate as a negative number so that the smallest int64 fits.
    std::int64_t value = 0;
    bool out_of_range = false;
    while (!AtEnd() && IsDigit(Peek())) {
      const int digit = Advance() - '0';
      // Tests whether value * 10 - digit would drop below the smallest int64. For
      // '-9223372036854775808' the last step passes, since -922337203685477580 is not below (min +
      // 8) / 10.
      if (value < (std::numeric_limits<std::int64_t>::min() + digit) / 10) out_of_range = true;
      if (!out_of_range) value = value * 10 - digit;
    }
    // Runs on to the end of the token (taking the sign in '1e+5') so that the message quotes all
    // of it.
    if (!AtEnd() && (IsNameChar(Peek()) || Peek() == '.')) {
      // 1e5, 1.5, 0x10: say what the whole of it is, not what follows the digits.
      while (!AtEnd() && (IsNameChar(Peek()) || Peek() == '.' ||
                          ((Peek() == '+' || Peek() == '-') && (text_[pos_ - 1] == 'e' || text_[pos_ - 1] == 'E')))) {
        Advance();
      }
      FailAt(start, Quoted(text_.substr(start.pos, pos_ - start.pos)) +
                        " is not an integer: write a whole number in decimal digits");
    }
    // The positive text '9223372036854775808' accumulates to the smallest int64, which has no
    // positive counterpart.
    if (out_of_range || (!negative && value == std::numeric_limits<std::int64_t>::min())) {
      FailAt(start, "integer out of range");
    }
    return negative ? value : -value;
  }

  // Quoted parts and character codes, joined: 'a'#13#10'b'.
  std::string ParseString() {
    std::string text;
    while (!AtEnd()) {
      if (Peek() == '\'') {
        ParseQuoted(text);
      } else if (IsCharacterCode()) {
        ParseCharacterCode(text);
      } else {
        break;
      }
      const Mark after = Here();
      SkipLineSpace();
      if (AtEnd() || (Peek() != '\'' && !IsCharacterCode())) Rewind(after);
    }
    return text;
  }

  void ParseQuoted(std::string& text) {
    const Mark start = Here();
    Expect('\'');
    while (true) {
      if (AtEnd() || Peek() == '\n') FailAt(start, "unterminated string");
      const char c = Advance();
      // A doubled quote stands for one quote: 'it''s' gives it's. A single quote ends the part.
      if (c == '\'') {
        if (AtEnd() || Peek() != '\'') return;
        Advance();
      }
      text += c;
    }
  }

  bool IsCharacterCode() const {
    return !AtEnd() && Peek() == '#' && pos_ + 1 < text_.size() && (IsDigit(text_[pos_ + 1]) || text_[pos_ + 1] == '$');
  }

  // #N or #$N (hexadecimal): the character with code point N, stored as UTF-8.
  void ParseCharacterCode(std::string& text) {
    // '#13' is decimal and '#$0D' is hex. HexDigit also serves decimal digits, since the loop
    // admits only digits there.
    const Mark start = Here();
    Advance();
    const bool hex = Peek() == '$';
    if (hex) Advance();
    const int base = hex ? 16 : 10;
    std::uint32_t code = 0;
    bool any = false;
    while (!AtEnd() && (hex ? HexDigit(Peek()) >= 0 : IsDigit(Peek()))) {
      code = code * base + static_cast<std::uint32_t>(HexDigit(Advance()));
      any = true;
      // Checked after each digit, so `code` fails long before it could overflow 32 bits.
      if (code > kMaxCodePoint) FailAt(start, "character code beyond U+10FFFF");
    }
    // Only '#$' can have no digits, since IsCharacterCode requires a digit or '$' after '#'.
    if (!any) FailAt(start, "expected the digits of a character code after '#$'");
    // '#13a' is refused, not read as #13 followed by a name.
    if (!AtEnd() && IsNameChar(Peek())) FailAt(start, "character code followed by " + DescribeCharacter(Peek()));
    if (IsSurrogate(code))
      FailAt(start, "character code U+" + HexText(code) + " is a UTF-16 surrogate, not a character");
    AppendUtf8(text, code);
  }

  // Members are bare or quoted names separated by commas, and may span lines. A comma before the
  // ']' fails, as a name is then expected.
  Value ParseSet() {
    Expect('[');
    std::vector<std::string> members;
    SkipSpace();
    if (!AtEnd() && Peek() == ']') {
      Advance();
      return Value::Set(members);
    }
    while (true) {
      SkipSpace();
      CountItem(Here());
      members.push_back(ParseAnyName("a set member"));
      SkipSpace();
      if (!AtEnd() && Peek() == ',') {
        Advance();
        continue;
      }
      Expect(']');
      return Value::Set(members);
    }
  }

  // Spaces, line ends and comments may fall anywhere between digits, even inside a pair: '{A B}'
  // gives the one byte 0xAB. Characters are decoded whole, so a non-ASCII character is described
  // in full in the error.
  std::vector<std::uint8_t> ParseHex() {
    const Mark start = Here();
    Expect('{');
    std::vector<std::uint8_t> bytes;
    int pending = -1;
    while (true) {
      SkipSpace();
      if (AtEnd()) Fail("missing '}'");
      const Mark at = Here();
      const char32_t c = AdvanceCharacter();
      if (c == '}') break;
      const int digit = c < 0x80 ? HexDigit(static_cast<char>(c)) : -1;
      if (digit < 0) FailAt(at, DescribeCharacter(c) + " is not a hex digit");
      if (pending < 0) {
        pending = digit;
      } else {
        bytes.push_back(static_cast<std::uint8_t>(pending * 16 + digit));
        pending = -1;
      }
    }
    // Reported at the '{', since the missing digit has no place of its own.
    if (pending >= 0) FailAt(start, "odd number of hex digits");
    return bytes;
  }

  // A BMP picture file, checked as the library will read it, and stored with
  // its byte count in front.
  Value ParseBitmap(const Mark& start) {
    SkipLineSpace();
    const Mark path_at = Here();
    if (!AtLineEnd() && Peek() == '{') return Value::Binary(FramedPicture(start, ParseHex(), "picture"));
    if (AtLineEnd() || Peek() != '\'') {
      Fail("expected the picture's file name in quotes, or its bytes in braces, after 'bitmap'");
    }
    // The name is relative to the form's folder. It may be joined from several parts, but it must
    // start with a quote.
    const std::filesystem::path path = base_dir_ / PathFromUtf8(ParseString());
    std::vector<std::uint8_t> bmp;
    FileRead read;
    try {
      bmp = ReadPlainFile(path, gui::kMaxBmpBytes, "picture", &read);
    } catch (const InputError& e) {
      // A read error becomes a parse error at the file name, with the reader's message kept.
      FailAt(path_at, e.what());
    }
    // Recorded only once the file has been read. A picture refused by FramedPicture is still
    // recorded.
    if (pictures_ != nullptr) pictures_->push_back(std::move(read));
    return Value::Binary(FramedPicture(start, bmp, "picture " + QuotedPath(path)));
  }

  std::vector<std::uint8_t> FramedPicture(const Mark& at, const std::vector<std::uint8_t>& bmp,
                                          const std::string& what) {
    try {
      // Checked by the library's own reader, so a form is refused here rather than failing later
      // when shown.
      gui::ReadBmp(bmp);
    } catch (const gui::Error& e) {
      FailAt(at, what + " cannot be shown: " + e.what());
    }
    return gui::stream::FrameIconData(bmp);
  }

  std::string ParseName(const std::string& what) {
    const Mark start = Here();
    if (AtEnd() || !IsNameStart(Peek())) Fail("expected " + what);
    std::string name;
    while (!AtEnd() && IsNameChar(Peek())) name += Advance();
    if (name.size() > 255) FailAt(start, "name longer than 255 characters");
    return name;
  }

  std::string ParseDottedName(const std::string& what) {
    const Mark start = Here();
    std::string name = ParseName(what);
    while (!AtEnd() && Peek() == '.') {
      Advance();
      name += '.' + ParseName("a name after '.'");
    }
    // Each part has its own limit in ParseName, and the joined name must also fit.
    if (name.size() > 255) FailAt(start, "name longer than 255 characters");
    return name;
  }

  // `size` more bytes of the stored form, for what starts at `at`.
  void CountBytes(const Mark& at, std::size_t size) {
    stream_bytes_ += size;
    if (stream_bytes_ > gui::stream::kMaxStreamBytes) {
      FailAt(at, "the stored form passes " + std::to_string(gui::stream::kMaxStreamBytes) +
                     " bytes, the most a stored form may take, here (" + std::to_string(stream_bytes_) +
                     " bytes up to the end of this)");
    }
  }

  // One more item (as the stream reader counts them), which starts at `at`.
  void CountItem(const Mark& at) {
    if (++items_ > gui::stream::kMaxItems) {
      FailAt(at, "more than " + std::to_string(gui::stream::kMaxItems) +
                     " items (objects, properties, values and set members), the most a stored form may hold");
    }
  }

  void ExpectWord(const std::string& word) {
    const Mark start = Here();
    // The whole word is read, so 'objects' fails rather than matching 'object'.
    if (AtEnd() || !IsNameStart(Peek()) || ParseName("'" + word + "'") != word)
      FailAt(start, "expected '" + word + "'");
  }

  void Expect(char c) {
    if (AtEnd() || Peek() != c) Fail(std::string("expected '") + c + "'");
    Advance();
  }

  // Spaces, line ends and comments.
  void SkipSpace() {
    while (true) {
      SkipLineSpace();
      if (AtEnd() || Peek() != '\n') return;
      Advance();
    }
  }

  // Spaces and a comment, up to the end of the line.
  void SkipLineSpace() {
    while (!AtEnd() && Peek() != '\n') {
      // A '#' without a digit or '$' after it comments out the rest of the line.
      if (Peek() == '#' && !IsCharacterCode()) {
        while (!AtEnd() && Peek() != '\n') Advance();
      } else if (std::isspace(static_cast<unsigned char>(Peek()))) {
        Advance();
      } else {
        return;
      }
    }
  }

  // A comment counts as the end of the line, since nothing after it is read.
  bool AtLineEnd() const { return AtEnd() || Peek() == '\n' || (Peek() == '#' && !IsCharacterCode()); }

  static int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }
  static std::string HexText(std::uint32_t value) {
    char text[16];
    // At least four digits: a surrogate code reads as D800.
    std::snprintf(text, sizeof text, "%04X", static_cast<unsigned>(value));
    return text;
  }

  Mark Here() const { return {pos_, line_, column_}; }
  static SourcePosition Position(const Mark& mark) { return {mark.line, mark.column}; }
  void Rewind(const Mark& mark) { pos_ = mark.pos, line_ = mark.line, column_ = mark.column; }
  bool AtEnd() const { return pos_ >= text_.size(); }
  char Peek() const { return text_[pos_]; }
  // One byte; columns count characters, so a UTF-8 sequence takes one.
  char Advance() {
    const char c = text_[pos_++];
    if (c == '\n') {
      ++line_;
      column_ = 1;
    } else if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) {
      ++column_;
    }
    return c;
  }
  char32_t PeekCharacter() const {
    std::size_t next = pos_;
    return DecodeUtf8(text_, next);
  }
  char32_t AdvanceCharacter() {
    std::size_t next = pos_;
    const char32_t c = DecodeUtf8(text_, next);
    while (pos_ < next) Advance();
    return c;
  }

  [[noreturn]] void Fail(const std::string& message) const { FailAt(Here(), message); }
  [[noreturn]] void FailAt(const Mark& at, const std::string& message) const {
    throw ParseError(file_, at.line, at.column, message);
  }

  // The first object whose 'end' the layout shows missing: where a missing
  // 'end' is said to be, as the end of the text shows it only for the root.
  struct Unclosed {
    Mark at;
    std::string name;
  };
  std::optional<Unclosed> unclosed_;
  std::string_view text_;
  // Held by reference: the caller must keep the file name and folder alive while the Parser is in
  // use.
  const std::string& file_;
  const std::filesystem::path& base_dir_;
  std::vector<FileRead>* pictures_;
  std::size_t items_ = 0;
  std::size_t stream_bytes_ = 4;  // "TPF0"
  std::size_t pos_ = 0;
  int line_ = 1;
  int column_ = 1;
};

}  // namespace

namespace {

StoredObject ParseNormalized(const std::string& normalized, const std::string& file,
                             const std::filesystem::path& base_dir, ObjectPlaces* places,
                             std::vector<FileRead>* pictures) {
  // Stands in when the caller wants no positions, so the Parser always has somewhere to write
  // them.
  ObjectPlaces unwanted;
  return Parser(normalized, file, base_dir, pictures).ParseRoot(places != nullptr ? *places : unwanted);
}

}  // namespace

StoredObject ParseForm(std::string_view text, const std::string& file, const std::filesystem::path& base_dir,
                       ObjectPlaces* places, std::vector<FileRead>* pictures) {
  // The Parser views the normalized string, which lives until the full expression ends.
  return ParseNormalized(Normalized(text), file, base_dir, places, pictures);
}

StoredObject ParseFormFile(const std::string& path, ObjectPlaces* places, std::vector<FileRead>* pictures,
                           FileRead* read) {
  const bool standard_input = path == kStandardStream;
  std::string normalized;
  {
    // The file's bytes go once their text is made.
    const std::vector<std::uint8_t> bytes = ReadInput(path, kMaxFormText, "form description", read);
    // Bytes are viewed as chars without a copy. Normalized then makes the one string that is kept.
    normalized = Normalized(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  }
  // The standard input's pictures are found in the current folder.
  const std::filesystem::path base_dir = standard_input ? "." : PathFromUtf8(path).parent_path();
  // For a plain file name, parent_path is empty, and pictures then resolve against the current
  // folder.
  return ParseNormalized(normalized, standard_input ? std::string(kStandardInputName) : path, base_dir, places,
                         pictures);
}

}  // namespace formc
