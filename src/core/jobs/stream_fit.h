#pragma once
// Whether a source stream already is what an entry's conversion would make of it: then it is
// copied as it is, which is lossless and many times faster than decoding and encoding it.
#include <string>

#include "core/catalogue/tree_entry.h"
#include "core/jobs/job_builder.h"
#include "engine/transcode/transcode_records.h"
#include "media/probe_types.h"

namespace vm {

// The facts of the streams a conversion takes from its source: the picture stream the engine
// picks and the chosen audio track.
struct TSourceStreams {
  bool HasVideo = false;
  TVideoStreamInfo Video;
  bool HasAudio = false;
  TAudioStreamInfo Audio;
};

// False when the file cannot be opened. A picture stream whose container gives no bit rate
// is taken at the file's rate less its sound's.
bool ReadSourceStreams(const std::string& fileName, int audioTrack, TSourceStreams& streams);

class TStreamFit {
 public:
  // `record`: the output record the job builder made for `entry` (before any copy is set).
  TStreamFit(const TTree& entry, const TOutputOptions& record, const TJobSettings& settings)
      : entry_(entry), record_(record), settings_(settings) {}

  // Empty when the stream fits, else the first rule it fails, in a few words.
  std::string VideoMisfit(const TVideoStreamInfo& source) const;
  std::string AudioMisfit(const TAudioStreamInfo& source) const;

  // The streams the entry lets copy and that fit: kCopyAudio, kCopyVideo.
  int Fitting(const TSourceStreams& source) const;

  // Sets the fitting streams of `record` to "copy" and notes them in its FitCopies.
  static void ApplyCopies(int copies, TOutputOptions& record);

  // What the user is told of a task's copied streams ("Video: copied (already fits)").
  static std::string CopiedText(int copies);

 private:
  std::string CommonMisfit() const;

  const TTree& entry_;
  const TOutputOptions& record_;
  const TJobSettings& settings_;
};

// Reads the entry's source and sets its fitting streams to be copied; nothing happens when
// the entry copies nothing or its source cannot be read (the conversion then reports it).
void CopyFittingStreams(const TTree& entry, const TJobSettings& settings, TOutputOptions& record);

}  // namespace vm
