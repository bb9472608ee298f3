/*
 * Holds a settings file in memory as ordered sections of ordered key/value entries. Reload reads
 * them from disk, and every lookup matches names case-insensitively through SameText. Reads search
 * only this copy and fall back to the caller's default. Each write changes the copy and then calls
 * Commit, which rewrites the whole file through Save unless BeginUpdate is in effect. EndUpdate
 * then saves once and, on failure, reloads the disk contents so the copy matches the file again.
 */
#include "common/ini_file.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "common/atomic_file.h"
#include "common/text_format.h"

namespace vm {

// Rejects bytes below 0x20 and DEL; bytes from 0x80 up, as in UTF-8, pass.
bool IniTextAllowed(const std::string& text) {
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c == 0x7f) return false;
  }
  return true;
}

TIniFile::TIniFile(std::string fileName) : fileName_(std::move(fileName)) {
  Reload();
}

void TIniFile::Reload() {
  // A missing or unreadable file leaves no sections, so every read returns its default.
  sections_.clear();
  std::ifstream in(fileName_, std::ios::binary);
  if (!in) return;
  std::string line;
  Section* current = nullptr;
  while (std::getline(in, line)) {
    const std::string t = Trim(line);
    if (t.empty() || t[0] == ';') continue;
    if (t.front() == '[') {
      const std::size_t close = t.find(']');
      // The name runs to the first ']', or to the end of the line when there is none. For example,
      // "[ Video ]x" gives "Video".
      const std::string name = Trim(t.substr(1, close == std::string::npos ? std::string::npos : close - 1));
      // A repeated header continues the earlier section of that name instead of starting a second
      // one.
      current = FindSection(name);
      if (!current) {
        sections_.push_back({name, {}});
        current = &sections_.back();
      }
      continue;
    }
    const std::size_t eq = t.find('=');
    // Lines before the first header and lines without '=' are skipped.
    if (!current || eq == std::string::npos) continue;
    const std::string key = Trim(t.substr(0, eq));
    // The first occurrence of a key wins, as with the system's profile functions.
    bool seen = false;
    for (const Entry& e : current->entries) seen = seen || SameText(e.key, key);
    if (!seen) current->entries.push_back({key, Trim(t.substr(eq + 1))});
  }
}

const TIniFile::Section* TIniFile::FindSection(const std::string& name) const {
  for (const Section& s : sections_)
    if (SameText(s.name, name)) return &s;
  return nullptr;
}

TIniFile::Section* TIniFile::FindSection(const std::string& name) {
  for (Section& s : sections_)
    if (SameText(s.name, name)) return &s;
  return nullptr;
}

std::string TIniFile::ReadString(const std::string& section, const std::string& key,
                                 const std::string& def) const {
  if (const Section* s = FindSection(section))
    for (const Entry& e : s->entries)
      if (SameText(e.key, key)) {
        // For example, 'abc' reads as abc, while a lone quote character or 'abc" is returned
        // unchanged.
        const std::string& v = e.value;
        // Matching outer quotes are removed, as the profile functions do.
        if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
          return v.substr(1, v.size() - 2);
        return v;
      }
  return def;
}

int TIniFile::ReadInteger(const std::string& section, const std::string& key, int def) const {
  const std::string v = ReadString(section, key, "");
  if (v.empty()) return def;
  int base = 10;
  std::string digits = v;
  // "$1F" and "0x1F" both read as 31; any other text is read as decimal.
  if (v[0] == '$') {
    digits = v.substr(1);
    base = 16;
  } else if (v.size() > 2 && v[0] == '0' && (v[1] == 'x' || v[1] == 'X')) {
    digits = v.substr(2);
    base = 16;
  }
  char* end = nullptr;
  errno = 0;
  const long long n = std::strtoll(digits.c_str(), &end, base);
  // Empty digits, trailing text and out-of-range values give the default. A hex value may reach
  // 0xFFFFFFFF, which the cast turns into -1.
  if (digits.empty() || *end != '\0' || errno != 0 || n < INT32_MIN ||
      n > (base == 16 ? UINT32_MAX : INT32_MAX))
    return def;
  return static_cast<int>(static_cast<std::int64_t>(n));
}

bool TIniFile::ReadBool(const std::string& section, const std::string& key, bool def) const {
  // Any nonzero number is true. Text such as "yes" is not a number, so it gives the default.
  return ReadInteger(section, key, def ? 1 : 0) != 0;
}

double TIniFile::ReadFloat(const std::string& section, const std::string& key, double def) const {
  const std::string v = ReadString(section, key, "");
  double d = 0;
  return TextToFloat(v, d) ? d : def;
}

bool TIniFile::WriteString(const std::string& section, const std::string& key, const std::string& value) {
  // All three are checked before anything changes, so a refused write leaves this copy untouched.
  if (!IniTextAllowed(section) || !IniTextAllowed(key) || !IniTextAllowed(value)) return false;
  Section* s = FindSection(section);
  if (!s) {
    sections_.push_back({section, {}});
    s = &sections_.back();
  }
  bool found = false;
  for (Entry& e : s->entries)
    if (SameText(e.key, key)) {
      e.value = value;
      found = true;
      break;
    }
  // New sections and keys go at the end, so the existing order of the file is kept.
  if (!found) s->entries.push_back({key, value});
  return Commit();
}

bool TIniFile::WriteInteger(const std::string& section, const std::string& key, int value) {
  return WriteString(section, key, std::to_string(value));
}

bool TIniFile::WriteBool(const std::string& section, const std::string& key, bool value) {
  return WriteString(section, key, value ? "1" : "0");
}

bool TIniFile::WriteFloat(const std::string& section, const std::string& key, double value) {
  return WriteString(section, key, FormatGeneral(value));
}

bool TIniFile::SectionExists(const std::string& section) const {
  return FindSection(section) != nullptr;
}

bool TIniFile::ValueExists(const std::string& section, const std::string& key) const {
  if (const Section* s = FindSection(section))
    for (const Entry& e : s->entries)
      if (SameText(e.key, key)) return true;
  return false;
}

std::vector<std::string> TIniFile::ReadSections() const {
  std::vector<std::string> names;
  for (const Section& s : sections_) names.push_back(s.name);
  return names;
}

std::vector<std::string> TIniFile::ReadSection(const std::string& section) const {
  std::vector<std::string> keys;
  if (const Section* s = FindSection(section))
    for (const Entry& e : s->entries) keys.push_back(e.key);
  return keys;
}

bool TIniFile::EraseSection(const std::string& section) {
  for (auto it = sections_.begin(); it != sections_.end(); ++it)
    if (SameText(it->name, section)) {
      // Returns at once because erase invalidated the loop's iterator. An absent section returns
      // true without writing.
      sections_.erase(it);
      return Commit();
    }
  return true;
}

bool TIniFile::DeleteKey(const std::string& section, const std::string& key) {
  if (Section* s = FindSection(section))
    for (auto it = s->entries.begin(); it != s->entries.end(); ++it)
      if (SameText(it->key, key)) {
        s->entries.erase(it);
        return Commit();
      }
  return true;
}

bool TIniFile::EndUpdate() {
  // Cleared before Save so that later writes commit straight away again.
  updating_ = false;
  if (Save()) return true;
  // Discards the batched changes that could not be saved.
  Reload();
  return false;
}

bool TIniFile::Save() const {
  std::ostringstream text;
  for (const Section& s : sections_) {
    // Each section is written as its header, one key=value line per entry and a blank line.
    // Comments and the original spacing are not kept.
    text << '[' << s.name << "]\n";
    for (const Entry& e : s.entries) text << e.key << '=' << e.value << '\n';
    text << '\n';
  }
  return WriteFileAtomically(fileName_, text.str());
}

}  // namespace vm
