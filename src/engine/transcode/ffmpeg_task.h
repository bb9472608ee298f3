#pragma once
// A task of the transcoder's list: a task engine plus the option records that built each
// of its inputs and outputs.
#include <memory>
#include <vector>

#include "engine/transcode/custom_ffmpeg.h"

namespace vm {

class TFFmpeg : public TCustomFFmpeg {
 public:
  explicit TFFmpeg(int maxFiles)
      : TCustomFFmpeg(maxFiles), inputOptions_(maxFiles), outputOptions_(maxFiles) {}

  // The stored record of an input or output (created on first use).
  TInputOptions& InputOptions(int index);
  TOutputOptions& OutputOptions(int index);
  bool HasInputOptions(int index) const;
  bool HasOutputOptions(int index) const;

 private:
  std::vector<std::unique_ptr<TInputOptions>> inputOptions_;
  std::vector<std::unique_ptr<TOutputOptions>> outputOptions_;
};

// The owning, ordered list of tasks.
class TFFmpegList {
 public:
  int Add(std::unique_ptr<TFFmpeg> task);
  void Delete(int index);
  void Clear();
  TFFmpeg* Get(int index) const { return tasks_.at(index).get(); }
  int IndexOf(const TCustomFFmpeg* task) const;
  int Count() const { return static_cast<int>(tasks_.size()); }
  void SuspendAll();
  void ResumeAll();
  void StopAll(bool wait);

 private:
  std::vector<std::unique_ptr<TFFmpeg>> tasks_;
};

}  // namespace vm
