#pragma once
// The update description "up.txt": the newest version, the message, an optional link
// and the list of files with their target folder lines.
#include <string>
#include <vector>

namespace vm {

struct TUpdateFile {
  std::string Address;     // download address
  std::string FolderLine;  // eight characters to drop, then a folder under the program folder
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
  std::string Message;
  std::string Link;
  std::vector<TUpdateFile> Files;
};

// A version text as a decimal number with a point; 0 when it is not one.
double ReadVersion(const std::string& text);

TUpdateOffer ReadUpdateDescription(const std::string& text, const std::string& ownVersion);

}  // namespace vm
