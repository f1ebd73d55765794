#pragma once
// What the form description's reader and its printer agree on: which
// characters make a bare name, and which words stand for something else
// where a value goes.

#include <algorithm>
#include <array>
#include <string_view>

namespace formc {

inline bool IsNameStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }
inline bool IsNameChar(char c) { return IsNameStart(c) || IsDigit(c); }

// A name that can be written without quotes: a letter or '_', then letters,
// digits and '_'.
inline bool IsBareName(std::string_view text) {
  return !text.empty() && IsNameStart(text[0]) && std::all_of(text.begin(), text.end(), IsNameChar);
}

// Words with a meaning of their own where a value stands; an identifier
// spelled so is written `ident 'nil'`.
constexpr std::array<std::string_view, 17> kValueWords = {
    "True", "False", "nil",  "bitmap", "int8",  "int16",  "int32", "int64",    "currency",
    "long", "utf8",  "wide", "string", "ident", "single", "date",  "extended",
};

inline bool IsValueWord(std::string_view word) {
  return std::find(kValueWords.begin(), kValueWords.end(), word) != kValueWords.end();
}

}  // namespace formc
