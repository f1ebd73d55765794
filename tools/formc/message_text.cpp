/*
 * Formats input text for messages as printable ASCII, escaping quotes, backslashes and every other
 * byte.
 */
#include "message_text.h"

#include <cstdio>

namespace formc {

namespace {

// Backslash-escapes `quote` and the backslash and writes bytes outside 0x20..0x7E as \xNN;
// Quoted("a'b\n") gives 'a\'b\x0A'.
std::string EscapedExcept(std::string_view text, char quote) {
  std::string out;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == quote || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte >= 0x20 && byte < 0x7F) {
      out += c;
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
      out += escaped;
    }
  }
  return out;
}

}  // namespace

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
  // A code point such as 0xE9 gives U+00E9; one above 0xFFFF uses more digits, e.g. U+1F600.
  std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(c));
  return name;
}

}  // namespace formc
