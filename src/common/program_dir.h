#pragma once
// Where the program's own files live: the folder of the running executable.
#include <string>

namespace vm {

// The running executable's folder, with a trailing '/'.
std::string ProgramDir();
// path + '/' unless it already ends with one (empty stays empty).
std::string IncludeTrailingSlash(const std::string& path);
bool FileExists(const std::string& path);       // a regular file (after links)
bool DirectoryExists(const std::string& path);  // a directory (after links)

}  // namespace vm
