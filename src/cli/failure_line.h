#pragma once
// The line that reports a failure with one file.
#include <cstdio>
#include <string>

namespace vm::cli {

// "FILE: message". The engine's and the probe's messages often begin with the file's name
// already ("FILE: Unknown format"); those are printed as they are, so the name shows once.
void PrintFailure(std::FILE* err, const std::string& path, const std::string& message);
// The message without a leading "FILE: ", for a report that names the file by itself.
std::string WithoutFileName(const std::string& path, const std::string& message);

}  // namespace vm::cli
