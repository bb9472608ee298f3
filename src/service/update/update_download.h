#pragma once
// Downloads one update file into its place in the update's staging folder. The signed
// description gives its size and SHA-256: the size is the limit of the transfer, and only a
// file of exactly that size and hash is kept for the install.
#include <QtGlobal>
#include <functional>

#include "service/update/update_description.h"
#include "service/update/update_net.h"

namespace vm {

class TUpdateStage;

enum class TDownloadResult {
  Staged,
  NoLength,    // the address cannot be opened or announces no size
  Compressed,  // the body came compressed (a proxy on the way), which is never asked for
  Failed,      // incomplete, too large, not the file described, or not writable
  Cancelled,   // the user stopped it
};

struct TDownloadProgress {
  std::function<void(qint64 size)> Started;       // the announced size
  std::function<void(qint64 received)> Received;  // after every block
};

// `index` is the file's place in `stage`.
TDownloadResult DownloadUpdateFile(TUpdateNet& net, const TUpdateFile& file, TUpdateStage& stage, int index,
                                   const TDownloadProgress& progress, TUpdateCancel& cancel);

}  // namespace vm
