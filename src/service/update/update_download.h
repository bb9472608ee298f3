#pragma once
// Downloads one update file: its size first, then its bytes into a temporary file beside
// the target, then its signature from the address + ".sig". Only a complete file with the
// maker's signature replaces the target; anything else leaves the target as it was.
#include <QtGlobal>
#include <functional>
#include <string>

#include "service/update/update_net.h"

namespace vm {

enum class TDownloadResult {
  Installed,
  NoLength,   // the address cannot be opened or announces no size
  Failed,     // incomplete, refused, not signed by the maker or not writable
  Cancelled,  // the user stopped it; the target is untouched
};

struct TDownloadProgress {
  std::function<void(qint64 size)> Started;       // the announced size
  std::function<void(qint64 received)> Received;  // after every block
};

TDownloadResult DownloadUpdateFile(TUpdateNet& net, const std::string& address, const std::string& programDir,
                                   const std::string& target, const std::string& publicKeyHex,
                                   const TDownloadProgress& progress, TUpdateCancel& cancel);

}  // namespace vm
