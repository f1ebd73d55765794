#pragma once
// UTF-8, the encoding of the form text and of the strings in a stored form.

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

}  // namespace formc
