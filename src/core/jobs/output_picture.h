#pragma once
// The output picture of an entry whose aspect is "Auto": a profile's size is a box the frame
// shrinks to fit the source's shape, unless the size must be met exactly, in which case the
// picture gets black bars.
#include <string>

#include "core/catalogue/tree_entry.h"
#include "core/jobs/picture_fit.h"
#include "engine/transcode/transcode_records.h"

namespace vm {

// True when the output frame must be the entry's Width x Height: a size the user typed,
// H.263 (five sizes only), Sony's players, VCD/DVD MPEG and the files of a merged item (they
// are joined into one stream of one size). `record` holds the codecs after the container
// rules, `extension` the output's.
bool NeedsExactFrame(const TTree& entry, const TOutputOptions& record, const std::string& extension);

// The picture and bars for a source of sourceWidth x sourceHeight (after crop).
TPictureFit OutputPicture(const TTree& entry, const TOutputOptions& record, const std::string& extension,
                          int sourceWidth, int sourceHeight);

// The frame (picture and bars) the entry's conversion writes, as the job builder makes it
// from the entry's profile, settings and crop; false without a profile or without video.
bool OutputFrameSize(const TTree& entry, int& width, int& height);

}  // namespace vm
