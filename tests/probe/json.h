// The probe's answers: one JSON object a line, built member by member.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

namespace probe {

// UTF-16 text from the window system as UTF-8.
std::string Utf8(const std::wstring& text);

// A JSON string literal.
std::string Quote(const std::string& text);
std::string Quote(const std::wstring& text);

// A JSON array of members that are JSON already.
std::string Array(const std::vector<std::string>& items);
std::string Integers(std::initializer_list<long long> values);

// A measured figure with `decimals` digits after the point.
std::string Decimal(double value, int decimals);

class JsonObject {
 public:
  // `json` is a JSON value already (an object, an array, null).
  JsonObject& Raw(const char* key, const std::string& json);
  JsonObject& Text(const char* key, const std::wstring& value) { return Raw(key, Quote(value)); }
  JsonObject& Text(const char* key, const std::string& value) { return Raw(key, Quote(value)); }
  JsonObject& Number(const char* key, long long value) { return Raw(key, std::to_string(value)); }
  JsonObject& Real(const char* key, double value, int decimals) { return Raw(key, Decimal(value, decimals)); }
  JsonObject& Boolean(const char* key, bool value) { return Raw(key, value ? "true" : "false"); }
  JsonObject& Null(const char* key) { return Raw(key, "null"); }
  std::string Json() const { return "{" + body_ + "}"; }

 private:
  std::string body_;
};

}  // namespace probe
