#pragma once
// Turns one list entry into the transcoder's records: an input record for its source and
// an output record with codecs, container rules, frame size with black bars, crop, clip and
// a unique output name.
#include <string>

#include "core/catalogue/tree_entry.h"
#include "engine/transcode/transcode_records.h"

namespace vm {

// What the builder needs from the windows, as plain values.
struct TJobSettings {
  std::string OutputDir;     // the output folder shown in the main window
  std::string ProgramDir;    // with a trailing '/'; merged items' first pass writes to "Merge/" there
  bool ClipAccurate = true;  // clip mode "Accuracy"; false: "Speed" (the input is sought instead)
  bool MergePass = false;    // the joining pass of a merge
  bool JoinOutput = false;   // the output joins its inputs one after another
};

// Standard H.263 frame sizes: 3GP keeps H.263 only at these.
bool IsH263FrameSize(const std::string& frameSize);

class TJobBuilder {
 public:
  TJobSettings Settings;

  TJobBuilder() = default;
  explicit TJobBuilder(TJobSettings settings) : Settings(std::move(settings)) {}

  TInputOptions BuildInputOptions(const TTree& entry) const;

  // False, with `record` untouched, for an entry without a profile or already "Done".
  // Normalises the entry's encoder names ("Default" -> empty, lower case) as it goes.
  bool BuildOutputOptions(TTree& entry, TOutputOptions& record) const;

  // Where the entry's output goes: the output folder (the program's "Merge/" for a merged
  // item's first pass) and the base name, without "_(new)" and extension.
  std::string OutputFolder(const TTree& entry) const;
  static std::string OutputBaseName(const TTree& entry);
};

}  // namespace vm
