/*
 * Turns list entries into transcoder tasks. QueueEntry and QueueMergedItem build an input record,
 * create a task with QueueInput, build the output record through the job builder and attach it
 * with QueueOutput. QueueOutput refuses outputs with a missing encoder, an unusable frame size or
 * an unmeetable target size, and removes their task. lastError_ holds the engine's or the
 * refusal's message, and warning_ holds what Fail shows, cleared once shown. Accepted outputs
 * append to the shared lists that the run and the merge read.
 */
#include "core/jobs/job_queue.h"

#include <exception>

#include "core/catalogue/entry_edits.h"
#include "core/jobs/frame_size_rules.h"
#include "core/jobs/part_file.h"
#include "core/jobs/size_target.h"
#include "core/jobs/stream_fit.h"
#include "engine/options/codec_compat.h"

namespace vm {

std::string QueueErrorText() {
  return std::string(20, ' ') + "Error ID=01" + std::string(20, ' ');
}

// Video is checked before audio, so a missing video encoder is reported first. Disabled streams,
// empty names and "copy" are never checked.
std::string MissingEncoderText(const TOutputOptions& output) {
  const std::pair<const std::string*, bool> codecs[] = {{&output.VideoCodec, !output.DisableVideo},
                                                        {&output.AudioCodec, !output.DisableAudio}};
  for (const auto& [codec, used] : codecs)
    if (used && !codec->empty() && *codec != "copy" && !EncoderAvailable(*codec))
      return "The encoder \"" + *codec +
             "\" that this profile needs is not in this computer's codec libraries. Please choose another "
             "encoder or profile.";
  return "";
}

int TJobQueue::QueueInput(int task, const TInputOptions& input, bool newTask) {
  // Cleared so that a failure here makes Fail show the generic error text.
  warning_.clear();
  // The component raises only for misuse (a call while it works); that is a failure here.
  try {
    if (newTask) {
      const int index = transcoder_.AddTask(input.FileName, &input);
      if (index < 0) lastError_ = transcoder_.LastError();
      return index;
    }
    // The task index is returned even when this call fails; only lastError_ records the failure.
    if (!transcoder_.AddInputFile(task, input.FileName, &input)) lastError_ = transcoder_.LastError();
    return task;
  } catch (const std::exception& e) {
    lastError_ = e.what();
    return -1;
  }
}

bool TJobQueue::QueueOutput(int task, const TOutputOptions& output, const TTree& entry) {
  // Preset to the generic text, so a failure that sets no refusal of its own shows "Error ID=01".
  warning_ = QueueErrorText();
  try {
    // The first non-empty refusal wins: encoder, then frame size, then target size.
    std::string refused = MissingEncoderText(output);
    if (refused.empty()) refused = FrameSizeProblemText(output);
    if (refused.empty()) refused = TargetSizeProblemText(entry, output);
    if (!refused.empty()) {
      lastError_ = warning_ = refused;
      transcoder_.RemoveTask(task);
      return false;
    }
    // Written under its temporary name; the engine creates it here, which keeps the final
    // name from tasks queued after this one.
    TOutputOptions writing = output;
    writing.FileName = PartFileName(output.FileName);
    if (!transcoder_.SetOutputFile(task, writing.FileName, &writing)) {
      lastError_ = transcoder_.LastError();
      transcoder_.RemoveTask(task);
      // The engine may already have created the temporary file, so it is removed along with the
      // task.
      RemovePartFile(writing.FileName);
      return false;
    }
  } catch (const std::exception& e) {
    lastError_ = e.what();
    return false;
  }
  // The joining pass of a merge records no entry IDs.
  if (!builder_.Settings.MergePass) lists_.TaskEntryIDs.push_back(std::to_string(entry.ID));
  // MergeTemp gets the final name, not the temporary one.
  if (entry.IsMerged) lists_.MergeTemp.push_back(output.FileName);
  return true;
}

bool TJobQueue::Refuse(const std::string& text) {
  lastError_ = warning_ = text;
  return Fail();
}

// Shows the last warning, or the generic text when none was set, then clears it so the next
// failure starts fresh.
bool TJobQueue::Fail() {
  messages_.Warning(warning_.empty() ? QueueErrorText() : warning_);
  warning_.clear();
  return false;
}

bool TJobQueue::QueueEntry(TTree& entry) {
  // Skipped entries return true, so the caller goes on queueing.
  if (entry.ProfileName == kNoProfileText || entry.State == "Done" || entry.State == kMissingState)
    return true;
  const TInputOptions input = builder_.BuildInputOptions(entry);
  const int task = QueueInput(-1, input, true);
  if (task < 0) return Fail();
  TOutputOptions output;
  if (!builder_.BuildOutputOptions(entry, output)) return Fail();
  CopyFittingStreams(entry, builder_.Settings, output);
  if (!QueueOutput(task, output, entry)) return Fail();
  return true;
}

bool TJobQueue::QueueMergedItem(TTree& item, const std::vector<const TTree*>& children,
                                const std::vector<std::string>& fillers) {
  if (item.State == kMissingState) return true;
  // Recorded before any child is queued, so the item is listed even when none of its files gets a
  // task.
  lists_.Merge_ID_LIST.push_back(std::to_string(item.ID));
  for (std::size_t i = 0; i < children.size(); ++i) {
    const TTree* child = children[i];
    if (child->FileName == "Effect") continue;
    int task = QueueInput(-1, builder_.BuildInputOptions(*child), true);
    // A filler is added only to a created task, and only when fillers has a non-empty entry at
    // this child's index.
    if (task >= 0 && i < fillers.size() && !fillers[i].empty()) {
      TInputOptions extra;
      InitInputOptions(extra);
      extra.FileName = fillers[i];
      // An audio file's input turns video off (its cover is no video); the black picture
      // must still reach the output.
      extra.ExtOptions = "vn=0";
      try {
        if (!transcoder_.AddInputFile(task, extra.FileName, &extra)) {
          lastError_ = transcoder_.LastError();
          // The whole task goes, and the child is then skipped by the check below.
          transcoder_.RemoveTask(task);
          task = -1;
        }
      } catch (const std::exception& e) {
        lastError_ = e.what();
        task = -1;
      }
    }
    // Copied before the task check, so the item carries the last child's picture size even when
    // that child's task failed.
    item.SourceWidth = child->SourceWidth;
    item.SourceHeight = child->SourceHeight;
    item.SourcePixelAspect = child->SourcePixelAspect;
    if (task < 0) continue;
    // The merged item's settings with the file's own clip and crop, and its effects when it
    // has some: the frame hook then finds the file by the output's tag.
    TTree part = item;
    CopyClipAndCrop(*child, part);
    if (child->EffectOn) {
      CopyEffects(*child, part);
      part.ID = child->ID;
    }
    TOutputOptions output;
    // QueueOutput gets item rather than part, so the lists record the merged item's ID and flag,
    // while the output itself is built from part.
    if (!builder_.BuildOutputOptions(part, output) || !QueueOutput(task, output, item)) return Fail();
  }
  // " " marks the end of this item's first-pass outputs.
  lists_.MergeTemp.push_back(" ");
  return true;
}

}  // namespace vm
