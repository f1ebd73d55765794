#include "form_parser.h"

#include <cctype>
#include <cstdio>
#include <limits>
#include <vector>

#include "gui/core/bitmap.h"
#include "gui/core/stream/icon_data.h"
#include "gui/core/stream/stream_reader.h"
#include "input_file.h"
#include "message_text.h"
#include "utf8.h"

namespace formc {

using gui::stream::StoredObject;
using gui::stream::StoredProperty;
using gui::stream::Value;

namespace {

// A file name may hold any byte, a newline too.
std::string Place(const std::string& file, int line, int column) {
  return Escaped(file) + ":" + std::to_string(line) + ":" + std::to_string(column);
}

}  // namespace

ParseError::ParseError(const std::string& file, int line, int column, const std::string& message)
    : std::runtime_error(Place(file, line, column) + ": " + message) {}

namespace {

// The stream reader's limit, so that whatever it reads can be written as text and back.
constexpr int kMaxDepth = gui::stream::kMaxNesting;
// Far beyond any icon; bounds what a stray file name can cost.
constexpr std::size_t kMaxPicture = std::size_t{64} << 20;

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

class Parser {
  struct Mark {
    std::size_t pos;
    int line;
    int column;
  };

 public:
  Parser(std::string_view text, const std::string& file, const std::filesystem::path& base_dir)
      : text_(text), file_(file), base_dir_(base_dir) {}

  StoredObject ParseRoot() {
    if (const std::size_t bad = FindInvalidUtf8(text_); bad != std::string_view::npos) {
      while (pos_ < bad) Advance();
      char byte[8];
      std::snprintf(byte, sizeof byte, "0x%02X", static_cast<unsigned char>(text_[bad]));
      Fail(std::string("byte ") + byte + " is not valid UTF-8; the form text must be UTF-8");
    }
    SkipSpace();
    StoredObject root = ParseObject(0);
    SkipSpace();
    if (!AtEnd()) Fail("unexpected text after the final 'end'");
    return root;
  }

 private:
  StoredObject ParseObject(int depth) {
    if (depth > kMaxDepth) Fail("objects nested deeper than " + std::to_string(kMaxDepth));
    ExpectWord("object");
    StoredObject object;
    SkipSpace();
    object.name = ParseName("an object name");
    SkipSpace();
    Expect(':');
    SkipSpace();
    const Mark class_at = Here();
    object.class_name = ParseName("a class name");
    if (object.class_name.size() >= 0xF0) FailAt(class_at, "class name longer than 239 characters");
    while (true) {
      SkipSpace();
      if (AtEnd()) Fail("missing 'end' for object " + Quoted(object.name));
      const Mark start = Here();
      std::string word = ParseDottedName("a property name, 'object' or 'end'");
      if (word == "end") break;
      if (word == "object") {
        Rewind(start);
        object.children.push_back(ParseObject(depth + 1));
        continue;
      }
      for (const StoredProperty& existing : object.properties) {
        if (existing.name == word) FailAt(start, "property " + Quoted(word) + " is set twice");
      }
      SkipLineSpace();
      if (AtLineEnd()) Fail("expected '=' after " + Quoted(word) + " on the same line");
      if (Peek() != '=') Fail("expected '=' after " + Quoted(word) + ", not " + DescribeCharacter(PeekCharacter()));
      Advance();
      SkipLineSpace();
      if (AtLineEnd()) Fail("missing value: the value of " + Quoted(word) + " starts on the line of its '='");
      object.properties.push_back({word, ParseValue(depth), 0});
      SkipLineSpace();
      if (!AtLineEnd()) Fail("unexpected text after the value of " + Quoted(word));
    }
    return object;
  }

  Value ParseValue(int depth) {
    if (depth > kMaxDepth) Fail("values nested deeper than " + std::to_string(kMaxDepth));
    const char c = Peek();
    if (c == '\'' || IsCharacterCode()) return Value::Text(ParseString());
    if (c == '[') return ParseSet();
    if (c == '{') return Value::Binary(ParseHex());
    if (c == '-' || IsDigit(c)) return ParseInteger();
    const Mark start = Here();
    const std::string word = ParseName("a value");
    if (word == "True") return Value::Boolean(true);
    if (word == "False") return Value::Boolean(false);
    if (word == "nil") return Value::NilValue();
    if (word == "bitmap") return ParseBitmap(start);
    return Value::Identifier(word);
  }

  Value ParseInteger() {
    const Mark start = Here();
    const bool negative = Peek() == '-';
    if (negative) Advance();
    if (AtEnd() || !IsDigit(Peek())) Fail("expected digits");
    // Accumulate as a negative number so that the smallest int64 fits.
    std::int64_t value = 0;
    bool out_of_range = false;
    while (!AtEnd() && IsDigit(Peek())) {
      const int digit = Advance() - '0';
      if (value < (std::numeric_limits<std::int64_t>::min() + digit) / 10) out_of_range = true;
      if (!out_of_range) value = value * 10 - digit;
    }
    if (!AtEnd() && (IsNameChar(Peek()) || Peek() == '.')) {
      // 1e5, 1.5, 0x10: say what the whole of it is, not what follows the digits.
      while (!AtEnd() && (IsNameChar(Peek()) || Peek() == '.' ||
                          ((Peek() == '+' || Peek() == '-') && (text_[pos_ - 1] == 'e' || text_[pos_ - 1] == 'E')))) {
        Advance();
      }
      FailAt(start, Quoted(text_.substr(start.pos, pos_ - start.pos)) +
                        " is not an integer: write a whole number in decimal digits");
    }
    if (out_of_range || (!negative && value == std::numeric_limits<std::int64_t>::min())) {
      FailAt(start, "integer out of range");
    }
    return Value::Integer(negative ? value : -value);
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
      if (code > kMaxCodePoint) FailAt(start, "character code beyond U+10FFFF");
    }
    if (!any) FailAt(start, "expected the digits of a character code after '#$'");
    if (!AtEnd() && IsNameChar(Peek())) FailAt(start, "character code followed by " + DescribeCharacter(Peek()));
    if (IsSurrogate(code)) FailAt(start, "character code U+" + HexText(code) + " is a UTF-16 surrogate, not a character");
    AppendUtf8(text, code);
  }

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
      members.push_back(ParseName("a set member"));
      SkipSpace();
      if (!AtEnd() && Peek() == ',') {
        Advance();
        continue;
      }
      Expect(']');
      return Value::Set(members);
    }
  }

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
    if (pending >= 0) FailAt(start, "odd number of hex digits");
    return bytes;
  }

  // A BMP picture file, checked as the library will read it, and stored with
  // its byte count in front.
  Value ParseBitmap(const Mark& start) {
    SkipLineSpace();
    const Mark path_at = Here();
    if (AtLineEnd() || Peek() != '\'') Fail("expected the picture's file name in quotes after 'bitmap'");
    const std::filesystem::path path = base_dir_ / ParseString();
    std::vector<std::uint8_t> bmp;
    try {
      bmp = ReadPlainFile(path, kMaxPicture, "picture");
    } catch (const InputError& e) {
      FailAt(path_at, e.what());
    }
    return Value::Binary(FramedPicture(start, bmp, "picture " + Quoted(path.string())));
  }

  std::vector<std::uint8_t> FramedPicture(const Mark& at, const std::vector<std::uint8_t>& bmp,
                                          const std::string& what) {
    try {
      gui::ReadBmp(bmp);
    } catch (const std::invalid_argument& e) {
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
    if (name.size() > 255) FailAt(start, "name longer than 255 characters");
    return name;
  }

  void ExpectWord(const std::string& word) {
    const Mark start = Here();
    if (AtEnd() || !IsNameStart(Peek()) || ParseName("'" + word + "'") != word) FailAt(start, "expected '" + word + "'");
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
      if (Peek() == '#' && !IsCharacterCode()) {
        while (!AtEnd() && Peek() != '\n') Advance();
      } else if (std::isspace(static_cast<unsigned char>(Peek()))) {
        Advance();
      } else {
        return;
      }
    }
  }

  bool AtLineEnd() const { return AtEnd() || Peek() == '\n' || (Peek() == '#' && !IsCharacterCode()); }

  static bool IsDigit(char c) { return c >= '0' && c <= '9'; }
  static bool IsNameStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
  static bool IsNameChar(char c) { return IsNameStart(c) || IsDigit(c); }
  static int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }
  static std::string HexText(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%04X", static_cast<unsigned>(value));
    return text;
  }

  Mark Here() const { return {pos_, line_, column_}; }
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

  std::string_view text_;
  const std::string& file_;
  const std::filesystem::path& base_dir_;
  std::size_t pos_ = 0;
  int line_ = 1;
  int column_ = 1;
};

}  // namespace

StoredObject ParseForm(std::string_view text, const std::string& file, const std::filesystem::path& base_dir) {
  const std::string normalized = Normalized(text);
  return Parser(normalized, file, base_dir).ParseRoot();
}

StoredObject ParseFormFile(const std::filesystem::path& path) {
  const std::vector<std::uint8_t> bytes = ReadPlainFile(path, kMaxFormText, "form description");
  const std::string text(bytes.begin(), bytes.end());
  return ParseForm(text, path.string(), path.parent_path());
}

}  // namespace formc
