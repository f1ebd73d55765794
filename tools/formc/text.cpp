/*
 * Checks and decodes UTF-8, and escapes input text so a message prints whole on one line.
 * `Escaped` and `Quoted` both run `EscapedExcept`, which keeps each visible non-ASCII character
 * via `VisibleCharacterLength` and escapes any other unprintable byte. `VisibleCharacterLength`
 * checks one sequence with `FindInvalidUtf8` before `DecodeUtf8` reads it, since `DecodeUtf8`
 * expects well-formed input.
 */
#include "tools/formc/text.h"

#include <cstdio>

namespace formc {
namespace {

// The length of the sequence a lead byte starts, 0 for a byte that starts none.
std::size_t SequenceLength(unsigned char lead) {
  // Bytes 0x80 to 0xC1 get 0: 0x80 to 0xBF are continuation bytes, and 0xC0 or 0xC1 can only start
  // an overlong two-byte form; a lead past 0xF4 would pass U+10FFFF.
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// A character a terminal shows as itself on the line: not a control, not one
// that ends the line or turns the text's direction.
bool ShownAsItself(char32_t c) {
  // Below U+00A0 only printable ASCII counts, so DEL and the C1 controls 0x80 to 0x9F are escaped.
  if (c < 0xA0) return c >= 0x20 && c < 0x7F;
  return !(c == 0x2028 || c == 0x2029 || (c >= 0x200E && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2066 && c <= 0x2069) || c == 0xFEFF);
}

}  // namespace

std::size_t VisibleCharacterLength(std::string_view text, std::size_t at) {
  const std::size_t length = SequenceLength(static_cast<unsigned char>(text[at]));
  // Returns 0 for ASCII and for bad leads, since the caller handles single bytes itself; the size
  // test catches a sequence cut off by the end of `text`, and `at` must be inside `text`.
  if (length < 2 || length > text.size() - at || FindInvalidUtf8(text.substr(at, length)) != std::string_view::npos) {
    return 0;
  }
  std::size_t next = at;
  // `next` is a copy because `DecodeUtf8` moves the index it is given.
  return ShownAsItself(DecodeUtf8(text, next)) ? length : 0;
}

namespace {

std::string EscapedExcept(std::string_view text, char quote) {
  std::string out;
  std::size_t at = 0;
  while (at < text.size()) {
    const char c = text[at];
    const auto byte = static_cast<unsigned char>(c);
    // For `Escaped`, `quote` is the backslash itself, so only backslashes get doubled.
    if (c == quote || c == '\\') {
      out += '\\';
      out += c;
      ++at;
      continue;
    }
    // Well-formed UTF-8 of a visible character as written, so that a name
    // in a message can be pasted back as it is.
    if (const std::size_t length = VisibleCharacterLength(text, at); length > 0) {
      out.append(text.substr(at, length));
      at += length;
      continue;
    }
    // A broken sequence is escaped one byte at a time: a lone 0xC3 gives \xC3, and the byte after
    // it is looked at on its own.
    if (byte >= 0x20 && byte < 0x7F) {
      out += c;
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
      out += escaped;
    }
    ++at;
  }
  return out;
}

}  // namespace

std::size_t FindInvalidUtf8(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t length = SequenceLength(static_cast<unsigned char>(text[at]));
    // A sequence cut off by the end of `text` is reported at its lead byte.
    if (length == 0 || length > text.size() - at) return at;
    for (std::size_t i = 1; i < length; ++i) {
      if ((static_cast<unsigned char>(text[at + i]) & 0xC0) != 0x80) return at;
    }
    std::size_t next = at;
    const char32_t c = DecodeUtf8(text, next);
    // Indexed by sequence length: E0 80 80 decodes to 0, below 0x800, so it is rejected as
    // overlong.
    const char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < smallest[length] || IsSurrogate(c) || c > kMaxCodePoint) return at;
    at = next;
  }
  return std::string_view::npos;
}

char32_t DecodeUtf8(std::string_view text, std::size_t& at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  const std::size_t length = SequenceLength(lead);
  // A bad lead byte (length 0) comes back as itself, and `at` moves one byte.
  if (length <= 1) {
    ++at;
    return lead;
  }
  // The lead keeps 7 minus `length` bits: C3 A9 gives 0x03, then (0x03 << 6) | 0x29 = 0xE9.
  char32_t c = lead & (0x7F >> length);
  for (std::size_t i = 1; i < length && at + i < text.size(); ++i) {
    c = (c << 6) | (static_cast<unsigned char>(text[at + i]) & 0x3F);
  }
  // Stops at the end of `text`, so a cut sequence never reads past it.
  at = at + length < text.size() ? at + length : text.size();
  return c;
}

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::string Escaped(std::string_view text) { return EscapedExcept(text, '\\'); }

std::string Quoted(std::string_view text) {
  std::string out = "'";
  out += EscapedExcept(text, '\'');
  out += '\'';
  return out;
}

std::string DescribeCharacter(char32_t c) {
  if (c >= 0x20 && c < 0x7F) return Quoted(std::string(1, static_cast<char>(c)));
  char name[16];
  // %04X pads to at least four hex digits, so 0x41 gives U+0041 and 0x1F600 gives U+1F600.
  std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(c));
  return name;
}

}  // namespace formc
