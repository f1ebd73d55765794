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

// Well-formed UTF-8 text as quoted parts and character codes: 'a'#13#10'b'.
std::string StringLiteral(std::string_view text) {
  std::string out;
  bool quoted = false;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t start = at;
    const char32_t c = DecodeUtf8(text, at);
    if (NeedsCode(c)) {
      if (quoted) out += '\'';
      quoted = false;
      out += '#' + std::to_string(static_cast<unsigned>(c));
      continue;
    }
    if (!quoted) out += '\'';
    quoted = true;
    if (c == '\'') out += '\'';
    out.append(text.substr(start, at - start));
  }
  if (quoted) out += '\'';
  return out.empty() ? "''" : out;
}

std::string Hex(const std::uint8_t* bytes, std::size_t size) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(size * 2);
  for (std::size_t i = 0; i < size; ++i) {
    out += digits[bytes[i] >> 4];
    out += digits[bytes[i] & 0xF];
  }
  return out;
}

// Hex in braces: on the line itself when short, otherwise one line of
// kHexBytesPerLine bytes after another, the brace closing the last.
std::string HexBlock(std::span<const std::uint8_t> bytes, const std::string& indent) {
  if (bytes.size() <= kHexBytesPerLine) return "{" + Hex(bytes.data(), bytes.size()) + "}";
  std::string out = "{";
  for (std::size_t at = 0; at < bytes.size(); at += kHexBytesPerLine) {
    out += "\n" + indent + "  ";
    out += Hex(bytes.data() + at, std::min(kHexBytesPerLine, bytes.size() - at));
  }
  return out + "}";
}

std::string HexBlock(std::string_view text, const std::string& indent) {
  return HexBlock(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), indent);
}

// Text as a string when it is UTF-8, otherwise its bytes in hex.
std::string Text(std::string_view text, const std::string& indent) {
  return IsUtf8(text) ? StringLiteral(text) : HexBlock(text, indent);
}

// An object's, a class's or a set member's name.
std::string Name(std::string_view name, const std::string& indent) {
  return IsBareName(name) ? std::string(name) : Text(name, indent);
}

// A property name: dotted bare names, unless it would read as a keyword.
std::string PropertyName(std::string_view name, const std::string& indent) {
  bool bare = name != "end" && name != "object";
  for (std::size_t start = 0; bare;) {
    const std::size_t dot = name.find('.', start);
    bare = IsBareName(name.substr(start, dot == std::string_view::npos ? dot : dot - start));
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return bare ? std::string(name) : Text(name, indent);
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
  std::string out = (negative ? "-" : "") + std::to_string(magnitude / 10000);
  std::string places = std::to_string(magnitude % 10000);
  places.insert(0, 4 - places.size(), '0');
  while (!places.empty() && places.back() == '0') places.pop_back();
  if (!places.empty()) out += "." + places;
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
    out_ += indent + "object " + Name(object.name, indent) + ": " + Name(object.class_name, indent) + "\n";
    const std::string inner = indent + "  ";
    for (const StoredProperty& property : object.properties) {
      out_ += inner + PropertyName(property.name, inner) + " = " + ValueText(property.value, inner) + "\n";
    }
    for (const StoredObject& child : object.children) Object(child, inner);
    out_ += indent + "end\n";
  }

  std::string ValueText(const Value& value, const std::string& indent) {
    switch (value.tag) {
      case Tag::Int8:
      case Tag::Int16:
      case Tag::Int32:
      case Tag::Int64: {
        std::string number = std::to_string(value.integer);
        if (Value::Integer(value.integer).tag == value.tag) return number;
        return std::string(TagWord(value.tag)) + " " + number;
      }
      case Tag::Currency: return "currency " + Currency(value.integer);
      case Tag::String:
        return IsUtf8(value.text) ? StringLiteral(value.text) : "string " + HexBlock(value.text, indent);
      case Tag::LongString:
        if (value.text.size() > 255 && IsUtf8(value.text)) return StringLiteral(value.text);
        return "long " + Text(value.text, indent);
      case Tag::Utf8String: return "utf8 " + Text(value.text, indent);
      case Tag::WideString: {
        std::string text;
        if (Utf16ToUtf8(value.bytes, text)) return "wide " + StringLiteral(text);
        return "wide " + HexBlock(value.bytes, indent);
      }
      case Tag::Ident:
        if (IsBareName(value.text) && !IsValueWord(value.text)) return value.text;
        return "ident " + Text(value.text, indent);
      case Tag::False: return "False";
      case Tag::True: return "True";
      case Tag::Nil: return "nil";
      case Tag::Set: {
        std::string out = "[";
        for (std::size_t i = 0; i < value.members.size(); ++i) {
          if (i > 0) out += ", ";
          out += Name(value.members[i], indent);
        }
        return out + "]";
      }
      case Tag::Binary:
        if (IsPicture(value.bytes)) return "bitmap " + HexBlock(gui::stream::UnframeIconData(value.bytes), indent);
        return HexBlock(value.bytes, indent);
      case Tag::Single: return "single " + HexBlock(value.bytes, indent);
      case Tag::Date: return "date " + HexBlock(value.bytes, indent);
      case Tag::Extended: return "extended " + HexBlock(value.bytes, indent);
      case Tag::List: {
        if (value.items.empty()) return "()";
        std::string out = "(";
        const std::string inner = indent + "  ";
        for (const Value& item : value.items) out += "\n" + inner + ValueText(item, inner);
        return out + ")";
      }
      case Tag::Null:
      case Tag::Collection: break;
    }
    throw gui::Error("a " + std::string(gui::stream::TagName(value.tag)) + " value has no text form");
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
