#include "form_parser.h"

#include <cctype>
#include <fstream>
#include <iterator>
#include <limits>
#include <vector>

namespace formc {

using gui::stream::StoredObject;
using gui::stream::StoredProperty;
using gui::stream::Value;

ParseError::ParseError(const std::string& file, int line, int column, const std::string& message)
    : std::runtime_error(file + ":" + std::to_string(line) + ":" + std::to_string(column) + ": " + message) {}

namespace {

constexpr int kMaxDepth = 32;
// Far beyond any icon; bounds what a stray file name can cost.
constexpr std::size_t kMaxPicture = std::size_t{64} << 20;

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
      if (AtEnd()) Fail("missing 'end' for object '" + object.name + "'");
      const Mark start = Here();
      std::string word = ParseDottedName("a property name, 'object' or 'end'");
      if (word == "end") break;
      if (word == "object") {
        Rewind(start);
        object.children.push_back(ParseObject(depth + 1));
        continue;
      }
      for (const StoredProperty& existing : object.properties) {
        if (existing.name == word) FailAt(start, "property '" + word + "' is set twice");
      }
      SkipSpace();
      Expect('=');
      SkipSpace();
      object.properties.push_back({word, ParseValue(depth), 0});
    }
    return object;
  }

  Value ParseValue(int depth) {
    if (depth > kMaxDepth) Fail("values nested deeper than " + std::to_string(kMaxDepth));
    if (AtEnd()) Fail("missing value");
    const char c = Peek();
    if (c == '\'') return Value::Text(ParseString());
    if (c == '[') return ParseSet();
    if (c == '{') return ParseHex();
    if (c == '-' || std::isdigit(static_cast<unsigned char>(c))) return ParseInteger();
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
    if (AtEnd() || !std::isdigit(static_cast<unsigned char>(Peek()))) Fail("expected digits");
    // Accumulate as a negative number so that the smallest int64 fits.
    std::int64_t value = 0;
    while (!AtEnd() && std::isdigit(static_cast<unsigned char>(Peek()))) {
      const int digit = Advance() - '0';
      if (value < (std::numeric_limits<std::int64_t>::min() + digit) / 10) FailAt(start, "integer out of range");
      value = value * 10 - digit;
    }
    if (!negative) {
      if (value == std::numeric_limits<std::int64_t>::min()) FailAt(start, "integer out of range");
      value = -value;
    }
    return Value::Integer(value);
  }

  std::string ParseString() {
    const Mark start = Here();
    Expect('\'');
    std::string text;
    while (true) {
      if (AtEnd() || Peek() == '\n') FailAt(start, "unterminated string");
      const char c = Advance();
      if (c == '\'') {
        if (!AtEnd() && Peek() == '\'') {
          Advance();
        } else {
          return text;
        }
      }
      text += c;
    }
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

  Value ParseHex() {
    const Mark start = Here();
    Expect('{');
    std::vector<std::uint8_t> bytes;
    int pending = -1;
    while (true) {
      SkipSpace();
      if (AtEnd()) Fail("missing '}'");
      const char c = Advance();
      if (c == '}') break;
      const int digit = HexDigit(c);
      if (digit < 0) FailAt(Previous(), std::string("'") + c + "' is not a hex digit");
      if (pending < 0) {
        pending = digit;
      } else {
        bytes.push_back(static_cast<std::uint8_t>(pending * 16 + digit));
        pending = -1;
      }
    }
    if (pending >= 0) FailAt(start, "odd number of hex digits");
    return Value::Binary(std::move(bytes));
  }

  // A picture file, stored as its 32-bit byte count followed by its bytes.
  Value ParseBitmap(const Mark& start) {
    SkipSpace();
    const Mark path_at = Here();
    const std::filesystem::path path = base_dir_ / ParseString();
    const std::string cannot_read = "cannot read '" + path.string() + "'";
    // Only a plain file: a folder or a device may fail part-way or never end.
    std::error_code error;
    std::ifstream file;
    if (std::filesystem::is_regular_file(path, error)) file.open(path, std::ios::binary);
    if (!file.is_open()) FailAt(path_at, cannot_read);
    std::vector<std::uint8_t> data(4);  // the byte count goes in front
    constexpr std::size_t kChunk = 1 << 16;
    while (file) {
      const std::size_t at = data.size();
      data.resize(at + kChunk);
      file.read(reinterpret_cast<char*>(data.data() + at), kChunk);
      data.resize(at + static_cast<std::size_t>(file.gcount()));
      if (data.size() - 4 > kMaxPicture) FailAt(start, "picture larger than 64 MiB");
    }
    if (file.bad()) FailAt(path_at, cannot_read);
    const auto count = static_cast<std::uint32_t>(data.size() - 4);
    for (int i = 0; i < 4; ++i) data[i] = static_cast<std::uint8_t>(count >> (8 * i));
    return Value::Binary(std::move(data));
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

  void SkipSpace() {
    while (!AtEnd()) {
      const char c = Peek();
      if (c == '#') {
        while (!AtEnd() && Peek() != '\n') Advance();
      } else if (std::isspace(static_cast<unsigned char>(c))) {
        Advance();
      } else {
        break;
      }
    }
  }

  static bool IsNameStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
  static bool IsNameChar(char c) { return IsNameStart(c) || std::isdigit(static_cast<unsigned char>(c)); }
  static int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }

  Mark Here() const { return {pos_, line_, column_}; }
  Mark Previous() const { return {pos_ - 1, line_, column_ - 1}; }
  void Rewind(const Mark& mark) { pos_ = mark.pos, line_ = mark.line, column_ = mark.column; }
  bool AtEnd() const { return pos_ >= text_.size(); }
  char Peek() const { return text_[pos_]; }
  char Advance() {
    const char c = text_[pos_++];
    if (c == '\n') {
      ++line_;
      column_ = 1;
    } else {
      ++column_;
    }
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
  return Parser(text, file, base_dir).ParseRoot();
}

}  // namespace formc
