#pragma once
// A shell that only notes what it was asked to open.
#include <string>
#include <vector>

#include "platform/shell.h"

namespace vmtest {

class RecordingShell : public vm::TShell {
 public:
  bool Open(const std::string& target) override {
    opened.push_back(target);
    return true;
  }
  std::vector<std::string> opened;
};

}  // namespace vmtest
