#pragma once
// The check every finished task's output goes through before it counts as converted: the
// file opens, holds the streams its profile keeps from the sources, and lasts as long as
// the source section it was made from.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/transcode/transcoder.h"

namespace vm {

struct TOutputExpectation {
  std::string FileName;
  bool Video = false;          // the profile keeps video and a source has some
  bool Audio = false;          // the same for sound
  std::int64_t Duration = -1;  // microseconds; -1 when a source's length is unknown: not checked
  std::int64_t Start = 0;      // microseconds: where the section begins in the first source
  int FitCopies = 0;           // the streams copied because they already fit: told when done
};

class TOutputCheck {
 public:
  // Before the run starts (the sources as they are then): what each task must produce.
  void Prepare(const TTranscoder& transcoder);
  // A task that finished without error becomes a failure with the reason when its output
  // does not hold up against what the engine read (its ReadEnd, else the sources' headers);
  // a source that ended before its header said gets a note, and so do copied streams. Safe on the engine's
  // event threads: nothing here changes during a run.
  void Verify(TTerminateInfo& info) const;
  // Verify, then the task's temporary output gets its final name when it holds up and is
  // removed when not (failed, stopped, or the name could not be given).
  void Settle(TTerminateInfo& info) const;

  // The expectation measured against the end the engine reached: the length is what was
  // read; `note` tells where a source ended before its header said.
  static TOutputExpectation AsRead(const TOutputExpectation& expected, std::int64_t readEnd,
                                   std::string& note);
  // From the task's stored records and a probe of its inputs: the first input's section
  // (after the input's and the output's start and the output's length), or for a joining
  // task the sum of all inputs. Later inputs of a plain task only add streams.
  static TOutputExpectation Expect(const TTranscoder& transcoder, int taskIndex);
  // Empty when the output holds up, else why not (shown to the user).
  static std::string Check(const TOutputExpectation& expected);
  // The allowed difference of length: one second below 50 s, 2 % from there on.
  static std::int64_t Tolerance(std::int64_t duration);
  // The length of a file's sound and pictures as its container tells it, else measured over
  // their packets (an animated GIF has no length in its header, a subtitle may outlast the
  // pictures); -1 when it cannot be read.
  static std::int64_t MeasureDuration(const std::string& fileName, std::string& error);

 private:
  std::vector<TOutputExpectation> expected_;  // by task index
};

}  // namespace vm
