#pragma once
// Puts the files of one update into the program folder all at once. Each file is written
// into a private staging folder inside the program folder first; only when every file is
// complete and checked are they renamed into place, the old ones kept aside until every
// rename has succeeded and put back if one fails. Folders are walked one part at a time
// from a handle on the program folder without following links, and a link (or anything
// but a plain file) where a file is to go is refused, so nothing lands outside the folder.
#include <string>
#include <vector>

namespace vm {

class TUpdateStage {
 public:
  explicit TUpdateStage(std::string programDir);
  ~TUpdateStage();  // removes whatever was not installed, and the staging folder
  TUpdateStage(const TUpdateStage&) = delete;
  TUpdateStage& operator=(const TUpdateStage&) = delete;

  bool Ready() const { return stageFd_ >= 0; }
  // A file for `folder` ("" or "a/b/", as UpdateFolder gives it) and `name`; its index, or -1
  // when the folder leads through a link or the target is no plain file.
  int Add(const std::string& folder, const std::string& name);
  bool Write(int index, const char* data, std::size_t size);
  bool Close(int index);
  // Renames every file into place, all or nothing; folders that are missing are made.
  bool Install();
  // The full target path of every file, in the order added.
  std::vector<std::string> Targets() const;

 private:
  struct TEntry {
    std::string folder;
    std::string name;
    int fd = -1;     // the staged file while it is written
    int dirFd = -1;  // the target's folder, once Install opened it
    bool hadOld = false;
    bool placed = false;
  };
  static std::string StagedName(std::size_t i) { return std::to_string(i); }
  static std::string AsideName(std::size_t i) { return "old-" + std::to_string(i); }
  // Opens `folder` below the program folder part by part; -1 when a part is a link or no
  // folder, or is missing and `created` is not given. Otherwise missing parts are made and
  // noted in `created` (relative paths, deepest last).
  int OpenFolder(const std::string& folder, std::vector<std::string>* created) const;
  void RollBack(std::size_t count, const std::vector<std::string>& created);

  std::string programDir_;
  std::string stageName_;
  int programFd_ = -1;
  int stageFd_ = -1;
  std::vector<TEntry> entries_;
};

}  // namespace vm
