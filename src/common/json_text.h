#pragma once
// JSON text for scripts: objects built member by member, strings escaped, numbers in the C
// locale. File names are bytes on Linux, so a byte that is not UTF-8 is written as the lone
// surrogate U+DC80+byte (Python's "surrogateescape"), which gives the exact name back.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vm {

// A quoted, escaped JSON string.
std::string JsonString(std::string_view text);
// A JSON number; NaN and infinities, which JSON lacks, become null.
std::string JsonNumber(double value);

class TJsonObject {
 public:
  TJsonObject& Add(std::string_view key, std::string_view value);
  TJsonObject& Add(std::string_view key, const char* value) { return Add(key, std::string_view(value)); }
  TJsonObject& Add(std::string_view key, const std::string& value) {
    return Add(key, std::string_view(value));
  }
  TJsonObject& Add(std::string_view key, std::int64_t value);
  TJsonObject& Add(std::string_view key, int value) { return Add(key, static_cast<std::int64_t>(value)); }
  TJsonObject& Add(std::string_view key, double value);
  TJsonObject& Add(std::string_view key, bool value);
  TJsonObject& AddNull(std::string_view key);
  // A member whose value is JSON text already (an object or array).
  TJsonObject& AddJson(std::string_view key, std::string_view json);
  bool Empty() const { return members_.empty(); }
  std::string Text() const;

 private:
  std::string members_;
};

// A JSON array of items that are JSON text already.
std::string JsonArray(const std::vector<std::string>& items);

}  // namespace vm
