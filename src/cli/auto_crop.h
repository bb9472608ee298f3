#pragma once
// "--crop auto": the entry crops the black bars found in the part of its file it converts.
#include <string>

#include "core/catalogue/tree_entry.h"

namespace vm::cli {

// `found` says what was found, for the user; false with a message when the file cannot be
// looked at.
bool ApplyAutoCrop(const std::string& path, TTree& entry, std::string& found, std::string& error);

}  // namespace vm::cli
