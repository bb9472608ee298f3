#pragma once
// Outputs are written under a hidden temporary name beside their final one, so that an
// unfinished file never looks finished; only a checked output gets its final name.
#include <string>

#include "core/catalogue/tree_entry.h"

namespace vm {

// "folder/name.mp4" -> "folder/.name.mp4.part".
std::string PartFileName(const std::string& finalName);
// The inverse; empty when `partName` is no temporary name.
std::string FinishedFileName(const std::string& partName);
// The name to show for an output: its final name, whether or not it is still being written.
std::string ShownFileName(const std::string& outputName);

// Gives a checked output its final name in one rename, never over a file that appeared
// there meanwhile. Empty on success, else why not (shown to the user).
std::string KeepPartFile(const std::string& partName);
// Removes a temporary output; any other name is left alone.
void RemovePartFile(const std::string& partName);

// Notes a temporary file on the entry's record, which the kept list holds.
void NotePartFile(TTree& entry, const std::string& name);
// Removes the noted files that are still there and forgets them: temporary outputs, and
// anything in `mergeDir` (the program's own folder of merge files). Other names are left.
void RemoveNotedFiles(TTree& entry, const std::string& mergeDir);

}  // namespace vm
