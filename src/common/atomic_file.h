#pragma once
// Replacing a whole file so that a crash or power cut leaves the old file or the new one,
// never a mixture or an empty file.
#include <string>

namespace vm {

// Writes `data` to a temporary file beside `path`, flushes it to the disk, renames it over
// `path` and flushes the folder so the rename itself survives a power cut. False when any
// step failed; `path` then keeps what it held before.
bool WriteFileAtomically(const std::string& path, const std::string& data);

}  // namespace vm
