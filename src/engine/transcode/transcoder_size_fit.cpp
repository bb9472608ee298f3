// Outputs with a target size: the passes are tasks built from the fitted task's own records.
#include <vector>

#include "engine/transcode/size_fit.h"
#include "engine/transcode/transcoder.h"

namespace vm {

void TCustomTranscoder::FitToSize(TFFmpeg& task, const TOutputOptions& o) {
  // A joined output has no one length to share out.
  if (o.Join || o.VideoBitrate <= 0 || !EncodesTwoPass(task.VideoEncoderName())) return;
  auto fit = std::make_unique<TSizeFit>();
  fit->Encoder = task.VideoEncoderName();
  fit->TargetBytes = o.TargetSize;
  fit->VideoBitrate = o.VideoBitrate;
  fit->OutputName = task.OutputFileName(task.OutputCount() - 1);
  // The records as they stand now: the task lets go of its inputs before the passes run.
  std::vector<TInputOptions> inputs;
  for (int i = 0; i < task.InputCount(); ++i) {
    TInputOptions in;
    if (task.HasInputOptions(i)) {
      in = task.InputOptions(i);
    } else {
      InitInputOptions(in);
      in.FileName = task.InputFileName(i);
    }
    inputs.push_back(in);
  }
  const int verbosity = verbosity_;
  const int maxFiles = task.MaxFiles();
  fit->MakeTask = [inputs, output = o, maxFiles, verbosity](const TPassRequest& request, std::string& error) {
    std::unique_ptr<TCustomFFmpeg> made;
    try {
      auto pass = std::make_unique<TFFmpeg>(maxFiles);
      pass->Options().State().Verbose = verbosity;
      for (std::size_t i = 0; i < inputs.size(); ++i) {
        const TInputOptions& in = inputs[i];
        pass->InputOptions(static_cast<int>(i)) = in;
        ApplyInputRecord(*pass, in);
        if (!pass->OpenInput(in.FileName)) {
          error = pass->LastErrorText();
          return made;
        }
      }
      TOutputOptions out = output;
      out.TargetSize = 0;
      out.VideoBitrate = request.VideoBitrate;
      out.FileName = request.OutputName;
      out.ExtOptions += "\r\npass=" + std::to_string(request.Pass) + "\r\npasslogfile=" + request.StatsPrefix;
      // The first pass only gathers the pictures' statistics: no sound. It writes the same
      // container as the second, as pictures are paced by the container's kind and the
      // statistics must hold the very pictures the second pass encodes.
      if (request.Pass == 1) out.DisableAudio = true;
      pass->OutputOptions(0) = out;
      ApplyOutputRecord(*pass, out);
      if (pass->OpenOutput(out.FileName, out.Join) < 0) {
        error = pass->LastErrorText();
        return made;
      }
      ApplyPass(*pass, out.ExtOptions, 0);
      made = std::move(pass);
    } catch (const std::exception& e) {
      error = e.what();
    }
    return made;
  };
  task.SetSizeFit(std::move(fit));
}

}  // namespace vm
