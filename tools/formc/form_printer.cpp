#include "tools/formc/form_printer.h"

#include <cstdio>
#include <stdexcept>

#include "gui/core/bitmap.h"
#include "gui/core/stream/icon_data.h"
#include "tools/formc/form_syntax.h"
#include "tools/formc/text.h"

namespace formc {

using gui::stream::StoredObject;
using gui::stream::StoredProperty;
using gui::stream::Tag;
using gui::stream::Value;

namespace {

constexpr std::size_t kHexBytesPerLine = 32;

bool IsUtf8(std::string_view text) { return FindInvalidUtf8(text) == std::string_view::npos; }

// A control character, in the text as a character code so that the line
// stays one line and every byte stays visible.
bool NeedsCode(char32_t c) { return c < 0x20 || (c >= 0x7F && c < 0xA0); }

// Each of these appends to `out`: the dump is made in one string, not in
// copies of its parts, as a picture or long text would be.

// Well-formed UTF-8 text as quoted parts and character codes: 'a'#13#10'b'.
void StringLiteral(std::string& out, std::string_view text) {
  if (text.empty()) {
    out += "''";
    return;
  }
  bool quoted = false;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t start = at;
    const char32_t c = DecodeUtf8(text, at);
    if (NeedsCode(c)) {
      if (quoted) out += '\'';
      quoted = false;
      out += '#';
      out += std::to_string(static_cast<unsigned>(c));
      continue;
    }
    if (!quoted) out += '\'';
    quoted = true;
    if (c == '\'') out += '\'';
    out.append(text.substr(start, at - start));
  }
  if (quoted) out += '\'';
}

void Hex(std::string& out, const std::uint8_t* bytes, std::size_t size) {
  static const char digits[] = "0123456789ABCDEF";
  // Made room for once, then filled: the bulk of a dump's time.
  const std::size_t at = out.size();
  out.resize(at + 2 * size);
  char* digit = out.data() + at;
  for (std::size_t i = 0; i < size; ++i) {
    *digit++ = digits[bytes[i] >> 4];
    *digit++ = digits[bytes[i] & 0xF];
  }
}

// Hex in braces: on the line itself when short, otherwise one line of
// kHexBytesPerLine bytes after another, the brace closing the last.
void HexBlock(std::string& out, std::span<const std::uint8_t> bytes, const std::string& indent) {
  out += '{';
  if (bytes.size() <= kHexBytesPerLine) {
    Hex(out, bytes.data(), bytes.size());
  } else {
    const std::size_t lines = (bytes.size() + kHexBytesPerLine - 1) / kHexBytesPerLine;
    // With room for the lines after it, so that the text is not copied
    // whole to grow by one more line.
    const std::size_t size = bytes.size() * 2 + lines * (indent.size() + 3) + 1;
    out.reserve(out.size() + size + size / 16 + 4096);
    for (std::size_t at = 0; at < bytes.size(); at += kHexBytesPerLine) {
      out += '\n';
      out += indent;
      out += "  ";
      Hex(out, bytes.data() + at, std::min(kHexBytesPerLine, bytes.size() - at));
    }
  }
  out += '}';
}

void HexBlock(std::string& out, std::string_view text, const std::string& indent) {
  HexBlock(out, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), indent);
}

// Text as a string when it is UTF-8, otherwise its bytes in hex.
void Text(std::string& out, std::string_view text, const std::string& indent) {
  if (IsUtf8(text)) {
    StringLiteral(out, text);
  } else {
    HexBlock(out, text, indent);
  }
}

// An object's, a class's or a set member's name.
void Name(std::string& out, std::string_view name, const std::string& indent) {
  if (IsBareName(name)) {
    out += name;
  } else {
    Text(out, name, indent);
  }
}

// A property name: dotted bare names, unless it would read as a keyword.
void PropertyName(std::string& out, std::string_view name, const std::string& indent) {
  bool bare = name != "end" && name != "object";
  for (std::size_t start = 0; bare;) {
    const std::size_t dot = name.find('.', start);
    bare = IsBareName(name.substr(start, dot == std::string_view::npos ? dot : dot - start));
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  if (bare) {
    out += name;
  } else {
    Text(out, name, indent);
  }
}

// The UTF-8 text of little-endian UTF-16 units, if they are well formed.
bool Utf16ToUtf8(const std::vector<std::uint8_t>& bytes, std::string& text) {
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    char32_t unit = bytes[i] | bytes[i + 1] << 8;
    if (unit >= 0xDC00 && unit <= 0xDFFF) return false;
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      if (i + 3 >= bytes.size()) return false;
      const char32_t low = bytes[i + 2] | bytes[i + 3] << 8;
      if (low < 0xDC00 || low > 0xDFFF) return false;
      unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
      i += 2;
    }
    AppendUtf8(text, unit);
  }
  return true;
}

std::string Currency(std::int64_t value) {
  const bool negative = value < 0;
  const std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
  std::string out = negative ? "-" : "";
  out += std::to_string(magnitude / 10000);
  std::string places = std::to_string(magnitude % 10000);
  places.insert(0, 4 - places.size(), '0');
  while (!places.empty() && places.back() == '0') places.pop_back();
  if (!places.empty()) {
    out += '.';
    out += places;
  }
  return out;
}

// A binary value that is a framed picture the library can show.
bool IsPicture(const std::vector<std::uint8_t>& bytes) {
  try {
    gui::ReadBmp(gui::stream::UnframeIconData(bytes));
    return true;
  } catch (const gui::Error&) {
    return false;
  }
}

class Printer {
 public:
  std::string Finish(const StoredObject& root) {
    Object(root, "");
    return std::move(out_);
  }

 private:
  void Object(const StoredObject& object, const std::string& indent) {
    out_ += indent;
    out_ += "object ";
    Name(out_, object.name, indent);
    out_ += ": ";
    Name(out_, object.class_name, indent);
    out_ += '\n';
    const std::string inner = indent + "  ";
    for (const StoredProperty& property : object.properties) {
      out_ += inner;
      PropertyName(out_, property.name, inner);
      out_ += " = ";
      ValueText(property.value, inner);
      out_ += '\n';
    }
    for (const StoredObject& child : object.children) Object(child, inner);
    out_ += indent;
    out_ += "end\n";
  }

  void ValueText(const Value& value, const std::string& indent) {
    switch (value.tag) {
      case Tag::Int8:
      case Tag::Int16:
      case Tag::Int32:
      case Tag::Int64:
        if (Value::Integer(value.integer).tag != value.tag) Word(TagWord(value.tag));
        out_ += std::to_string(value.integer);
        return;
      case Tag::Currency:
        Word("currency");
        out_ += Currency(value.integer);
        return;
      case Tag::String:
        if (IsUtf8(value.text)) return StringLiteral(out_, value.text);
        Word("string");
        return HexBlock(out_, value.text, indent);
      case Tag::LongString:
        if (value.text.size() > 255 && IsUtf8(value.text)) return StringLiteral(out_, value.text);
        Word("long");
        return Text(out_, value.text, indent);
      case Tag::Utf8String: Word("utf8"); return Text(out_, value.text, indent);
      case Tag::WideString: {
        Word("wide");
        std::string text;
        if (Utf16ToUtf8(value.bytes, text)) return StringLiteral(out_, text);
        return HexBlock(out_, value.bytes, indent);
      }
      case Tag::Ident:
        if (IsBareName(value.text) && !IsValueWord(value.text)) {
          out_ += value.text;
          return;
        }
        Word("ident");
        return Text(out_, value.text, indent);
      case Tag::False: out_ += "False"; return;
      case Tag::True: out_ += "True"; return;
      case Tag::Nil: out_ += "nil"; return;
      case Tag::Set:
        out_ += '[';
        for (std::size_t i = 0; i < value.members.size(); ++i) {
          if (i > 0) out_ += ", ";
          Name(out_, value.members[i], indent);
        }
        out_ += ']';
        return;
      case Tag::Binary:
        if (IsPicture(value.bytes)) {
          Word("bitmap");
          return HexBlock(out_, gui::stream::UnframeIconData(value.bytes), indent);
        }
        return HexBlock(out_, value.bytes, indent);
      case Tag::Single: Word("single"); return HexBlock(out_, value.bytes, indent);
      case Tag::Date: Word("date"); return HexBlock(out_, value.bytes, indent);
      case Tag::Extended: Word("extended"); return HexBlock(out_, value.bytes, indent);
      case Tag::List: {
        if (value.items.empty()) {
          out_ += "()";
          return;
        }
        out_ += '(';
        const std::string inner = indent + "  ";
        for (const Value& item : value.items) {
          out_ += '\n';
          out_ += inner;
          ValueText(item, inner);
        }
        out_ += ')';
        return;
      }
      case Tag::Null:
      case Tag::Collection: break;
    }
    throw gui::Error("a " + std::string(gui::stream::TagName(value.tag)) + " value has no text form");
  }

  // The word that names a value's stored kind, before the value.
  void Word(std::string_view word) {
    out_ += word;
    out_ += ' ';
  }

  static std::string_view TagWord(Tag tag) {
    switch (tag) {
      case Tag::Int8: return "int8";
      case Tag::Int16: return "int16";
      case Tag::Int32: return "int32";
      default: return "int64";
    }
  }

  std::string out_;
};

}  // namespace

std::string PrintForm(const StoredObject& root) { return Printer().Finish(root); }

}  // namespace formc
