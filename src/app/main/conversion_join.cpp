// The joining pass of a merge, started by Timer_merge once the first pass has ended.
#include "app/main/conversion_run.h"
#include "app/main/list_keeper.h"
#include "app/main/main_window.h"
#include "core/jobs/part_file.h"
#include "core/merge/join_pass.h"

namespace vm {

void TConversionRun::Timer_mergeTimer() {
  TTranscoder& t = form_.Transcoder;
  // The progress window was closed before the join began: the run is over, nothing to join.
  if (!progress_ || form_.ConversionState() != 1) {
    form_.Timer_merge->stop();
    return;
  }
  try {
    t.ClearTasks();
  } catch (...) {
    return;  // the engine is still finishing the first pass: the next tick tries again
  }
  form_.Timer_merge->stop();
  TWorkspaceState& w = form_.Workspace();
  w.MergePass = true;
  w.JoinOutput = true;

  std::vector<std::string> mergeTemp, mergeIds;
  for (int i = 0; i < form_.MergeTemp->count(); ++i)
    mergeTemp.push_back(form_.MergeTemp->item(i)->text().toStdString());
  for (int i = 0; i < form_.Merge_ID_LIST->count(); ++i)
    mergeIds.push_back(form_.Merge_ID_LIST->item(i)->text().toStdString());

  TJobSettings settings;
  settings.OutputDir = form_.video_name1->text().toStdString();
  settings.ProgramDir = form_.ProgramFolder();
  TJoinPass join(t, settings);
  std::vector<std::string> taskEntryIds;
  const bool ok = join.Queue(
      mergeTemp, mergeIds,
      [this](const std::string& id) -> const TTree* {
        const TListNode* node = FindNode(id);
        return node ? &node->Data : nullptr;
      },
      w.NextEntryID, taskEntryIds);
  form_.Merge_ID_LIST->clear();
  if (!ok) {
    form_.Say(MergeErrorText());
    Finish(false);
    progress_->CloseWindow();
    return;
  }
  w.TaskEntryIDs = taskEntryIds;
  for (int i = 0; i < t.TaskCount() && i < static_cast<int>(taskEntryIds.size()); ++i) {
    TOutputOptions output;
    t.GetOutputOptions(i, 0, output);
    if (TListNode* node = FindNode(taskEntryIds[static_cast<std::size_t>(i)]))
      NotePartFile(node->Data, output.FileName);
  }
  if (TListKeeper* keeper = form_.ListKeeper()) keeper->SaveNow();
  if (t.TaskCount() == 0) {
    Finish();  // nothing was left to join
    return;
  }
  t.SetPreviewBitmap(false);
  progress_->PREVIEW_CHECK->setEnabled(false);
  runProgress_.Start(t.TaskCount(), ConcurrentCount());
  outputCheck_.Prepare(t);
  try {
    t.StartTask(ConcurrentCount());
  } catch (...) {
    Finish(false);
  }
}

}  // namespace vm
