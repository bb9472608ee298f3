#pragma once
// Output file names that never replace an existing file.
#include <string>

namespace vm {

// folder + base + "_(new)" + extension, or with "_(new_n)" and the smallest n >= 1 whose
// file does not exist and is not being written under its temporary name. The folder gets a trailing '/' when
// it lacks one.
std::string UniqueOutputName(const std::string& folder, const std::string& base,
                             const std::string& extension);

}  // namespace vm
