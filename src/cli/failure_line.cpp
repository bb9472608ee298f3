/*
 * Prints a failure line, or strips a leading "FILE:", so that a failure names its file once.
 * BeginsWithFileName is the test both of them share.
 */
#include "cli/failure_line.h"

namespace vm::cli {

namespace {

bool BeginsWithFileName(const std::string& path, const std::string& message) {
  return message.compare(0, path.size() + 1, path + ":") == 0;
}

}  // namespace

void PrintFailure(std::FILE* err, const std::string& path, const std::string& message) {
  if (BeginsWithFileName(path, message))
    std::fprintf(err, "%s\n", message.c_str());
  else
    std::fprintf(err, "%s: %s\n", path.c_str(), message.c_str());
}

std::string WithoutFileName(const std::string& path, const std::string& message) {
  if (!BeginsWithFileName(path, message)) return message;
  // Spaces after the colon are skipped. A message that is only "FILE:" plus spaces yields an empty
  // string.
  const std::size_t text = message.find_first_not_of(' ', path.size() + 1);
  return text == std::string::npos ? std::string() : message.substr(text);
}

}  // namespace vm::cli
