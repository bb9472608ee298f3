#pragma once
// The conversion list kept on disk, so that it survives a restart, a crash or a power cut.
//
// The file is text, one node a block in display order:
//   VidmoorList 1
//   Node <level> <checkable 0|1> <checked 0|1>
//   <Field>=<value>          (only the fields that differ from a fresh record)
//   ...
//   End <node count> <FNV-1a 64 of everything before this line, 16 hex digits>
// Values escape backslash, line breaks and other control characters (\\, \n, \r, \xHH);
// numbers are written without the user's locale (a decimal point, shortest exact form).
#include <functional>
#include <string>

#include "core/catalogue/profile_catalogue.h"
#include "core/list/entry_tree.h"

namespace vm {

inline constexpr int kListFileVersion = 1;

std::string SerializeList(const TEntryTree& tree);
// Fills `tree` (cleared first) from `text`; false with `error` when the text is damaged: a
// wrong header or version, a broken line, a tree that does not fit together, a count or
// checksum that does not match. `tree` is then empty.
bool ParseList(const std::string& text, TEntryTree& tree, std::string& error);

// After a restore: entries caught "Converting" or "Waiting" by the end of the last session
// are "Ready" again; an entry whose source (or a merged item's file) is gone is "Missing",
// and one that was missing and is back gets its state back; profile indexes that no longer
// name the entry's profile are looked up by name (-1 when it is gone; the settings stay).
// Returns the next free entry identifier.
int ReviveList(TEntryTree& tree, const TProfileCatalogue& catalogue,
               const std::function<bool(const std::string&)>& fileExists);

enum class TListLoad { NoFile, Loaded, Damaged };

class TListStore {
 public:
  explicit TListStore(std::string fileName) : fileName_(std::move(fileName)) {}

  const std::string& FileName() const { return fileName_; }

  // Damaged: the tree is empty and the file has been renamed aside (KeptAside) so that the
  // next save does not overwrite it.
  TListLoad Load(TEntryTree& tree);
  // Writes the list atomically, unless it is what the file already holds. False when the
  // file could not be written.
  bool Save(const TEntryTree& tree);

  const std::string& KeptAside() const { return keptAside_; }  // empty when kept nowhere
  const std::string& LastError() const { return lastError_; }

 private:
  std::string fileName_;
  std::string written_;  // the file's text as last read or written
  std::string keptAside_;
  std::string lastError_;
  bool holdsDamaged_ = false;  // a damaged file that could not be moved aside is not overwritten
};

}  // namespace vm
