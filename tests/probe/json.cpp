/*
 * Builds JSON text by string concatenation. Utf8 turns UTF-16 window text into UTF-8, and Quote
 * escapes text into a string literal. Array and Integers join values that are JSON already, and
 * every typed JsonObject setter ends in Raw, which appends one key:value pair. Nothing is
 * validated: raw values go in verbatim.
 */
#include "tests/probe/json.h"

#ifndef UNICODE
#define UNICODE
#endif
#include <windows.h>

#include <cstdio>

namespace probe {

std::string Utf8(const std::wstring& text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  // The first call, with a null buffer, only measures the UTF-8 byte count. The second fills a
  // string of exactly that size. An explicit length rather than -1 keeps the terminator out of the
  // count.
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
  std::string out(bytes, '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), size, out.data(), bytes, nullptr, nullptr);
  return out;
}

std::string Quote(const std::string& text) {
  std::string out = "\"";
  for (const unsigned char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          char escaped[8];
          snprintf(escaped, sizeof escaped, "\\u%04x", c);
          out += escaped;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

std::string Quote(const std::wstring& text) { return Quote(Utf8(text)); }

std::string Array(const std::vector<std::string>& items) {
  std::string out = "[";
  for (size_t i = 0; i < items.size(); ++i) out += (i ? "," : "") + items[i];
  return out + "]";
}

std::string Integers(std::initializer_list<long long> values) {
  std::vector<std::string> items;
  for (const long long value : values) items.push_back(std::to_string(value));
  return Array(items);
}

std::string Decimal(double value, int decimals) {
  char text[64];
  snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

JsonObject& JsonObject::Raw(const char* key, const std::string& json) {
  // A comma precedes every pair but the first. Duplicate keys are not detected.
  if (!body_.empty()) body_ += ',';
  body_ += Quote(std::string(key));
  body_ += ':';
  body_ += json;
  return *this;
}

}  // namespace probe
