#pragma once
// The first pass of a merged item: each of its files converted on its own, with the merged
// item's settings, into a temporary file of the program's "Merge/" folder.
#include <cstdint>
#include <string>
#include <vector>

#include "common/user_dirs.h"
#include "core/jobs/job_queue.h"
#include "media/custom_av_probe.h"

namespace vm {

// What the first pass needs to know of one file of a merged item.
struct TMergePartFacts {
  bool Opened = false;
  bool HasAudio = false;
  bool HasVideo = false;
  int SampleRate = 0;
  int Channels = 0;
  double FrameRate = 0;
  std::int64_t Duration = 0;  // microseconds; 0 unknown
};

// Reads the facts with the probe and closes it again; Opened stays false when it cannot open.
TMergePartFacts ReadMergePartFacts(TCustomAVProbe& probe, const std::string& path);

// The merged item's settings for its first pass. Joining copies the parts' streams, so every
// part must come out alike: what the profile leaves to the source (frame rate, sample rate,
// channels) is taken from the first file that has it.
TTree FirstPassSettings(const TTree& item, const std::vector<TMergePartFacts>& parts);

// The parts that get silence: without audio while another part has some, so the joined
// output keeps its sound track and the later parts stay in step.
std::vector<bool> PartsNeedingSilence(const std::vector<TMergePartFacts>& parts);

// The parts that get a black picture: without video while another part has some, so that
// every temporary file has the picture the join copies.
std::vector<bool> PartsNeedingPicture(const std::vector<TMergePartFacts>& parts);

class TMergeFirstPass {
 public:
  // `programDir` with a trailing '/'; its "Merge/" folder (or, for an installed program, the
  // user's cache folder) is created when missing.
  TMergeFirstPass(TJobQueue& queue, TJobLists& lists, TCustomAVProbe& probe, std::string programDir)
      : queue_(queue), lists_(lists), probe_(probe), mergeDir_(UserDirs(programDir).Merge) {}

  // Queues one task per file of the merged item (an "Effect" child is not a file) and writes
  // the silence that files without audio need, and the black picture of files without video. `item`'s record
  // keeps its own settings. False when the queueing must stop (the queue's warning has been shown).
  bool Queue(TTree& item, const std::vector<const TTree*>& children);

 private:
  TJobQueue& queue_;
  TJobLists& lists_;
  TCustomAVProbe& probe_;
  std::string mergeDir_;
};

}  // namespace vm
