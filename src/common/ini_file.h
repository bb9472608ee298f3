#pragma once
// Settings files with the classic profile-file semantics: case-insensitive sections and
// keys, values trimmed, no escaping, a missing key gives the default. Where a key appears
// twice in a section, the first one is read and written; the later copies are dropped at
// the next write. Control characters (line breaks among them) are refused in section
// names, keys and values, so no written value can start a line of its own. Every write
// replaces the file atomically, so a crash never leaves half a settings file.
#include <string>
#include <vector>

namespace vm {

// A section name, key or value the file can hold: no control characters.
bool IniTextAllowed(const std::string& text);

class TIniFile {
 public:
  explicit TIniFile(std::string fileName);

  const std::string& FileName() const { return fileName_; }

  std::string ReadString(const std::string& section, const std::string& key, const std::string& def) const;
  int ReadInteger(const std::string& section, const std::string& key, int def) const;
  bool ReadBool(const std::string& section, const std::string& key, bool def) const;
  double ReadFloat(const std::string& section, const std::string& key, double def) const;

  // Writes return false when the file could not be replaced (the old file is kept) or the
  // text holds a control character (nothing is changed).
  bool WriteString(const std::string& section, const std::string& key, const std::string& value);
  bool WriteInteger(const std::string& section, const std::string& key, int value);
  bool WriteBool(const std::string& section, const std::string& key, bool value);
  bool WriteFloat(const std::string& section, const std::string& key, double value);

  bool SectionExists(const std::string& section) const;
  bool ValueExists(const std::string& section, const std::string& key) const;
  std::vector<std::string> ReadSections() const;
  std::vector<std::string> ReadSection(const std::string& section) const;  // key names
  bool EraseSection(const std::string& section);
  bool DeleteKey(const std::string& section, const std::string& key);

  // Re-reads the file from disk (for callers that keep an instance across accesses).
  void Reload();

  // Many writes as one: after BeginUpdate, writes change only this copy; EndUpdate replaces
  // the file once. When that fails, both the file and this copy stay as they were before.
  void BeginUpdate() { updating_ = true; }
  bool EndUpdate();

 private:
  struct Entry {
    std::string key;
    std::string value;
  };
  struct Section {
    std::string name;
    std::vector<Entry> entries;
  };

  const Section* FindSection(const std::string& name) const;
  Section* FindSection(const std::string& name);
  bool Save() const;
  bool Commit() const { return updating_ || Save(); }

  std::string fileName_;
  std::vector<Section> sections_;
  bool updating_ = false;
};

}  // namespace vm
