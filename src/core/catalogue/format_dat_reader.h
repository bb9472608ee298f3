#pragma once
// Reads the built-in catalogue format.dat. The layout is positional: a header line with five
// quoted values, fixed value lines, optional elements tested on the next unread line, and
// "</Product>" at the start of a record ending the file.
#include <string>
#include <vector>

#include "core/catalogue/format.h"

namespace vm {

// Parses the file's lines (line 1 is never examined). On a malformed record returns false
// with a message naming the line; `profiles` then holds the records read before it.
bool ParseFormatDat(const std::vector<std::string>& lines, std::vector<TFormat>& profiles,
                    std::string& error);

// Reads the file (CR LF or LF). A missing or unreadable file gives the required-files text.
bool ReadFormatDat(const std::string& fileName, std::vector<TFormat>& profiles, std::string& error);

// The text of a value line: between its first '>' and the first '<' after that.
bool ValueOfLine(const std::string& line, std::string& value);

// Whole-text 32-bit integer, optionally signed; surrounding blanks allowed, nothing else.
bool StrictInt32(const std::string& text, int& value);

}  // namespace vm
