/*
 * Keeps encoder libraries' own terminal output down to errors. It makes one process-wide
 * environment setting, and adds a log level to libx265's parameter string only when none is there
 * yet.
 */
#include "engine/transcode/encoder_messages.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/av_entry_points.h"
#include "engine/ffmpeg_logger.h"

namespace vm {

void QuietEncoderLibraries() {
  // SVT-AV1 reads its level from the environment: 1 keeps errors. A user's own setting stays.
  ::setenv("SVT_LOG", "1", 0);
}

void QuietEncoder(AVCodecContext& context) {
  if (!context.codec || std::strcmp(context.codec->name, "libx265") != 0) return;
  std::uint8_t* current = nullptr;
  // If the current parameters cannot be read, the encoder is left as it is.
  if (lav::av_opt_get(&context, "x265-params", AV_OPT_SEARCH_CHILDREN, &current) < 0) return;
  std::string params = current ? reinterpret_cast<const char*>(current) : "";
  lav::av_free(current);
  // Any log-level the user already gave, in any position, is kept over the added one.
  if (params.find("log-level") != std::string::npos) return;
  // Parameters are colon-separated, so "preset=slow" becomes "preset=slow:log-level=error".
  params += params.empty() ? "log-level=error" : ":log-level=error";
  if (lav::av_opt_set(&context, "x265-params", params.c_str(), AV_OPT_SEARCH_CHILDREN) < 0)
    Log(nullptr, llWarning, "libx265: its own messages could not be limited");
}

}  // namespace vm
