#include "core/merge/join_pass.h"

#include "common/program_dir.h"
#include "core/jobs/job_queue.h"

namespace vm {
namespace {

struct TSilentMessages : TJobMessages {
  void Warning(const std::string&) override {}
};

}  // namespace

std::string MergeErrorText() {
  return std::string(10, ' ') + "Merge Error!" + std::string(10, ' ');
}

TTree JoinEntry(const TTree& item, int id) {
  TTree r;
  r.ID = id;
  r.FilePath = item.FilePath;
  r.OutputBase = item.OutputBase;
  r.Extension = item.Extension;
  r.Width = item.Width;
  r.Height = item.Height;
  r.VideoBitrate = item.VideoBitrate;
  r.FrameRate = item.FrameRate;
  r.SampleRate = item.SampleRate;
  r.AudioBitrate = item.AudioBitrate;
  r.Channels = item.Channels;
  r.Interpolation = item.Interpolation;
  r.ResizeStyle = item.ResizeStyle;
  r.Zoom = item.Zoom;
  r.Norm = item.Norm;
  // The first pass applied the volume already; copied sound cannot take it again.
  r.Volume = -1;
  r.FourCC = item.FourCC;
  r.Formate = item.Formate;
  // Built as strings and moved in: GCC 12 at -O3 mistakes the literal assignments for an
  // overlapping copy (its -Wrestrict false positive).
  r.State = std::string("Ready");
  r.Aspect = std::string("1");
  r.VideoEncoder = std::string("copy");
  r.AudioEncoder = std::string("copy");
  return r;
}

TJoinPass::TJoinPass(TTranscoder& transcoder, TJobSettings settings) : transcoder_(transcoder) {
  settings.MergePass = true;
  settings.JoinOutput = true;
  builder_.Settings = std::move(settings);
}

bool TJoinPass::Queue(const std::vector<std::string>& mergeTemp, const std::vector<std::string>& mergeIds,
                      const std::function<const TTree*(const std::string& id)>& find, int& nextEntryId,
                      std::vector<std::string>& taskEntryIds) {
  TJobLists lists;
  TSilentMessages messages;
  TJobQueue queue(transcoder_, builder_, lists, messages);
  taskEntryIds.clear();
  int task = -1;
  std::size_t item = 0;
  for (const std::string& line : mergeTemp) {
    if (line != " ") {
      TTree r;
      r.ID = nextEntryId++;
      r.FilePath = r.OutputBase = line;
      // A part whose first pass failed left no file: the join goes on without it.
      if (!FileExists(line)) continue;
      if (task < 0)
        task = queue.QueueInput(-1, builder_.BuildInputOptions(r), true);
      else
        queue.QueueInput(task, builder_.BuildInputOptions(r), false);
      continue;
    }
    const std::string id = item < mergeIds.size() ? mergeIds[item] : std::string();
    ++item;
    if (task < 0) continue;
    const TTree* source = find(id);
    TTree r = JoinEntry(source ? *source : TTree{}, nextEntryId++);
    TOutputOptions output;
    bool ok = source && builder_.BuildOutputOptions(r, output);
    if (ok) {
      // Container rules choose encoders; a join only copies what the first pass made.
      if (!output.DisableVideo) output.VideoCodec = "copy";
      output.AudioCodec = "copy";
      output.VideoPreset.clear();
      output.ExtOptions.clear();
      ok = queue.QueueOutput(task, output, r);
    }
    if (!ok) {
      lastError_ = source ? queue.LastError() : "the merged item " + id + " is no longer in the list";
      return false;
    }
    taskEntryIds.push_back(id);
    task = -1;
  }
  return true;
}

}  // namespace vm
