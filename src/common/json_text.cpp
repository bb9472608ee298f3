#include "common/json_text.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace vm {
namespace {

// Length of the valid UTF-8 sequence at text[at], 0 when it is not one.
std::size_t Utf8Length(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  std::size_t length = 0;
  std::uint32_t code = 0;
  // ASCII is one byte; the caller decides how to escape it.
  if (lead < 0x80) return 1;
  // Lead bytes 0xC0 and 0xC1 could only start overlong two-byte forms, and 0xF5 to 0xFF start no
  // code point, so all of them fall to the rejection below.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code = lead & 0x07;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the text is invalid.
  if (at + length > text.size()) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return 0;
    code = (code << 6) | (byte(at + i) & 0x3F);
  }
  // Overlong forms, surrogates and code points past Unicode are not UTF-8.
  if ((length == 3 && code < 0x800) || (length == 4 && (code < 0x10000 || code > 0x10FFFF)) ||
      (code >= 0xD800 && code <= 0xDFFF))
    return 0;
  // E2 82 AC decodes to U+20AC and returns 3, while ED A0 80 decodes to the surrogate U+D800 and
  // is rejected above.
  return length;
}

void AppendKey(std::string& members, std::string_view key) {
  if (!members.empty()) members += ',';
  members += JsonString(key);
  members += ':';
}

}  // namespace

std::string JsonString(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out += '"';
  char escape[8];
  for (std::size_t at = 0; at < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[at]);
    const std::size_t length = Utf8Length(text, at);
    if (length == 0) {
      std::snprintf(escape, sizeof escape, "\\udc%02x", c);
      out += escape;
      ++at;
      continue;
    }
    if (length > 1) {
      out.append(text.substr(at, length));
      at += length;
      continue;
    }
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20 || c == 0x7F) {
          std::snprintf(escape, sizeof escape, "\\u%04x", c);
          out += escape;
        } else {
          out += static_cast<char>(c);
        }
    }
    ++at;
  }
  out += '"';
  return out;
}

std::string JsonNumber(double value) {
  if (!std::isfinite(value)) return "null";
  char buffer[32];
  // to_chars writes the shortest form that reads back as the same double, with a '.' whatever the
  // locale.
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

TJsonObject& TJsonObject::Add(std::string_view key, std::string_view value) {
  AppendKey(members_, key);
  members_ += JsonString(value);
  return *this;
}

TJsonObject& TJsonObject::Add(std::string_view key, std::int64_t value) {
  AppendKey(members_, key);
  members_ += std::to_string(value);
  return *this;
}

TJsonObject& TJsonObject::Add(std::string_view key, double value) {
  AppendKey(members_, key);
  members_ += JsonNumber(value);
  return *this;
}

TJsonObject& TJsonObject::Add(std::string_view key, bool value) {
  AppendKey(members_, key);
  members_ += value ? "true" : "false";
  return *this;
}

TJsonObject& TJsonObject::AddNull(std::string_view key) {
  AppendKey(members_, key);
  members_ += "null";
  return *this;
}

TJsonObject& TJsonObject::AddJson(std::string_view key, std::string_view json) {
  AppendKey(members_, key);
  // The text is inserted unchecked, so the caller supplies valid JSON.
  members_.append(json);
  return *this;
}

std::string TJsonObject::Text() const {
  return "{" + members_ + "}";
}

std::string JsonArray(const std::vector<std::string>& items) {
  std::string out = "[";
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i) out += ',';
    out += items[i];
  }
  return out + "]";
}

}  // namespace vm
