#pragma once
// Text from the input shown in a message: a file name, a name or a stray
// character may hold any bytes, and a message must still print whole, on
// one line, in plain ASCII.

#include <string>
#include <string_view>

namespace formc {

// `text` with a backslash doubled and every byte that is not printable
// ASCII as \xNN.
std::string Escaped(std::string_view text);

// `text` in single quotes; printable ASCII as it is, a quote or backslash
// after a backslash, every other byte as \xNN.
std::string Quoted(std::string_view text);

// One character of the input (a Unicode code point) as a message shows it:
// 'G', '\'' , or U+0000 for anything not printable ASCII.
std::string DescribeCharacter(char32_t c);

}  // namespace formc
