#pragma once
// The extra options text of an option record: one name=value per line, applied in passes
// so that codec names come before presets, crop before the frame size, and so on.
#include <string>
#include <utility>
#include <vector>

namespace vm {

using TOptionPair = std::pair<std::string, std::string>;

// Lines of the text as (lower-cased name, value) pairs; line breaks of any form and the
// literal "<CRLF>" separate lines.
std::vector<TOptionPair> ParseExtOptions(const std::string& text);

// The pass (0 to 5) an option name belongs to.
int ExtOptionPass(const std::string& name);

}  // namespace vm
