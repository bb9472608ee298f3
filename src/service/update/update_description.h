#pragma once
// The update description "up.txt": the newest version, the message, an optional link
// and the list of files with their target folder lines and, for each, its size and SHA-256.
// A description that offers files is signed as a whole ("up.txt.sig"), so the version and
// every file's folder, name, size and content are the maker's.
#include <cstdint>
#include <string>
#include <vector>

namespace vm {

struct TUpdateFile {
  std::string Address;     // download address
  std::string FolderLine;  // eight characters to drop, then a folder under the program folder
  std::uint64_t Size = 0;
  std::string Sha256;  // 64 lowercase hexadecimal digits
};

struct TUpdateOffer {
  enum class TKind {
    NotNewer,    // the program is not older than the server's version
    NoDownload,  // no "<download>" marker: nothing to offer
    Malformed,   // the text cannot be read
    Link,        // the message leads to a web page
    Files,       // the message offers files to download
  };
  TKind Kind = TKind::Malformed;
  std::string Version;  // the first line, trimmed
  std::string Message;
  std::string Link;
  std::vector<TUpdateFile> Files;
};

// A version text as a decimal number with a point; 0 when it is not one.
double ReadVersion(const std::string& text);

// The line after a file's folder line: "<size> <sha256>"; false when it is not one.
bool ReadFileCheck(const std::string& line, TUpdateFile& file);

TUpdateOffer ReadUpdateDescription(const std::string& text, const std::string& ownVersion);

}  // namespace vm
