#pragma once
// FormatList: the built-in profiles of format.dat, sorted into groups, followed by the
// user's profiles of User.ini. A profile is addressed by its index here.
#include <string>
#include <vector>

#include "core/catalogue/format.h"

namespace vm {

class TProfileCatalogue {
 public:
  // Reads <programDir>format.dat and <programDir>User.ini (which may be missing). On failure
  // the catalogue is empty and LastError() says why: the required-files text when the file
  // cannot be read, or a message naming the malformed line.
  bool Load(const std::string& programDir);
  // The same from given files, for tests and tools.
  bool Load(const std::string& formatDatFile, const std::string& userIniFile);

  const std::string& LastError() const { return lastError_; }

  std::vector<TFormat>& FormatList() { return formatList_; }
  const std::vector<TFormat>& FormatList() const { return formatList_; }
  int Count() const { return static_cast<int>(formatList_.size()); }
  bool IsValidIndex(int index) const { return index >= 0 && index < Count(); }
  // Index of the last built-in profile (-1 when there is none).
  int LastBuiltinProfile() const { return lastBuiltinProfile_; }

  // Index of the first profile named `name` (case-insensitive), or -1.
  int IndexOfName(const std::string& name) const;

 private:
  std::vector<TFormat> formatList_;
  int lastBuiltinProfile_ = -1;
  std::string lastError_;
};

}  // namespace vm
