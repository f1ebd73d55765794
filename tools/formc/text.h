#pragma once
// Text: UTF-8, the encoding of the form text and of the strings in a stored
// form; and text from the input shown in a message, where a file name, a
// name or a stray character may hold any bytes and the message must still
// print whole, on one line: well-formed UTF-8 of a visible character as it
// is, every other byte escaped.

#include <cstddef>
#include <string>
#include <string_view>

namespace formc {

// Where the first byte that is not well-formed UTF-8 is (an overlong form, a
// surrogate and a code point past U+10FFFF are not), or npos.
std::size_t FindInvalidUtf8(std::string_view text);

// The code point that starts at `at` of well-formed `text`; moves `at` past it.
char32_t DecodeUtf8(std::string_view text, std::size_t& at);

void AppendUtf8(std::string& out, char32_t c);

inline bool IsSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDFFF; }
constexpr char32_t kMaxCodePoint = 0x10FFFF;

// The length of the well-formed UTF-8 of a visible character beyond ASCII
// that starts at `at` (not a control, not one that ends a line or turns the
// text's direction), 0 for any other byte there.
std::size_t VisibleCharacterLength(std::string_view text, std::size_t at);

// `text` with a backslash doubled, printable ASCII and visible characters in
// well-formed UTF-8 as they are, every other byte as \xNN.
std::string Escaped(std::string_view text);

// `text` in single quotes; printable ASCII and visible characters in
// well-formed UTF-8 as they are, a quote or backslash after a backslash,
// every other byte (a control, a line or direction mark) as \xNN.
std::string Quoted(std::string_view text);

// One character of the input (a Unicode code point) as a message shows it:
// 'G', '\'' , or U+0000 for anything not printable ASCII.
std::string DescribeCharacter(char32_t c);

}  // namespace formc
