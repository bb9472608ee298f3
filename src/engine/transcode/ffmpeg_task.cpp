/*
 * Keeps each task's option records in slots created on first use, one slot per file the task
 * allows. It also keeps an owning list of tasks whose bulk operations call every task in list
 * order.
 */
#include "engine/transcode/ffmpeg_task.h"

namespace vm {

TInputOptions& TFFmpeg::InputOptions(int index) {
  // at() throws std::out_of_range for an index outside 0 to maxFiles-1, while the Has* checks
  // below return false instead.
  auto& slot = inputOptions_.at(index);
  if (!slot) slot = std::make_unique<TInputOptions>();
  return *slot;
}

TOutputOptions& TFFmpeg::OutputOptions(int index) {
  auto& slot = outputOptions_.at(index);
  if (!slot) slot = std::make_unique<TOutputOptions>();
  return *slot;
}

bool TFFmpeg::HasInputOptions(int index) const {
  return index >= 0 && index < static_cast<int>(inputOptions_.size()) && inputOptions_[index];
}

bool TFFmpeg::HasOutputOptions(int index) const {
  return index >= 0 && index < static_cast<int>(outputOptions_.size()) && outputOptions_[index];
}

int TFFmpegList::Add(std::unique_ptr<TFFmpeg> task) {
  tasks_.push_back(std::move(task));
  // The new task is always appended, so its index is the old count.
  return Count() - 1;
}

void TFFmpegList::Delete(int index) {
  // Later tasks move down one index, so indexes held elsewhere for them become stale.
  tasks_.erase(tasks_.begin() + index);
}

void TFFmpegList::Clear() {
  tasks_.clear();
}

int TFFmpegList::IndexOf(const TCustomFFmpeg* task) const {
  for (int i = 0; i < Count(); ++i)
    if (tasks_[i].get() == task) return i;
  return -1;
}

void TFFmpegList::SuspendAll() {
  for (auto& t : tasks_) t->Suspend();
}

void TFFmpegList::ResumeAll() {
  for (auto& t : tasks_) t->ResumeWork();
}

void TFFmpegList::StopAll(bool wait) {
  // Every stop is requested before any wait, so the tasks wind down together instead of one after
  // another.
  for (auto& t : tasks_) t->RequestStop();
  if (wait)
    for (auto& t : tasks_) t->WaitStopped();
}

}  // namespace vm
