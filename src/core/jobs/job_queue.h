#pragma once
// Queueing list entries into the transcoder for a run, with the bookkeeping the run and the
// merge read afterwards.
#include <string>
#include <vector>

#include "core/jobs/job_builder.h"
#include "engine/transcode/transcoder.h"

namespace vm {

// How the queue tells the user that a task could not be built; the main window shows it in
// a warning box with an OK button.
class TJobMessages {
 public:
  virtual ~TJobMessages() = default;
  virtual void Warning(const std::string& text) = 0;
};

// "Error ID=01" with twenty spaces on each side.
std::string QueueErrorText();

// The message for an output record that names an encoder the loaded libraries lack (after
// the codec renames, so an encoder with a stand-in counts as there); empty when all are there.
std::string MissingEncoderText(const TOutputOptions& output);

struct TJobLists {
  std::vector<std::string> TaskEntryIDs;   // line i: the ID of the entry of task i
  std::vector<std::string> MergeTemp;      // first-pass outputs of merged items, " " after each item
  std::vector<std::string> Merge_ID_LIST;  // the merged items' IDs, in queueing order
  std::vector<std::string> MergeFillers;   // the first pass's silence and black, removed with MergeTemp
  void Clear() {
    TaskEntryIDs.clear();
    MergeTemp.clear();
    Merge_ID_LIST.clear();
    MergeFillers.clear();
  }
};

class TJobQueue {
 public:
  TJobQueue(TTranscoder& transcoder, const TJobBuilder& builder, TJobLists& lists, TJobMessages& messages)
      : transcoder_(transcoder), builder_(builder), lists_(lists), messages_(messages) {}

  // New task: AddTask and its index (-1 on failure). Otherwise AddInputFile to `task`,
  // whose index is returned whatever that call gives.
  int QueueInput(int task, const TInputOptions& input, bool newTask);
  // SetOutputFile under the output's temporary name (PartFileName); on success the
  // bookkeeping (with the final name), on failure the task is removed. An output
  // whose encoder is missing or refuses its frame size fails before it is attached, with
  // MissingEncoderText or FrameSizeProblemText, and a target size it cannot meet with
  // TargetSizeProblemText.
  bool QueueOutput(int task, const TOutputOptions& output, const TTree& entry);

  // One file entry as one task. An entry without a profile, already "Done" or "Missing" is left out.
  // False when a task could not be built: the warning has been shown ("Error ID=01", or
  // the missing encoder's name), and the caller abandons the queueing (the tasks queued
  // before stay).
  bool QueueEntry(TTree& entry);
  // A merged item: one task per file (an "Effect" child is not a file), each fitted from
  // that file's picture size and with the file's own clip, crop and effects. A file whose task cannot be
  // created is left out silently. `fillers`, when given, holds per child a second input that brings the
  // stream the file lacks (silence, or a black picture); empty for none.
  bool QueueMergedItem(TTree& item, const std::vector<const TTree*>& children,
                       const std::vector<std::string>& fillers = {});

  // Stops the queueing with `text` as its warning (and LastError); false.
  bool Refuse(const std::string& text);

  // The engine's message of the last failed call.
  const std::string& LastError() const { return lastError_; }

 private:
  bool Fail();

  TTranscoder& transcoder_;
  const TJobBuilder& builder_;
  TJobLists& lists_;
  TJobMessages& messages_;
  std::string lastError_;
  std::string warning_;  // what Fail shows for the last failure
};

}  // namespace vm
