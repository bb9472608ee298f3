// Outputs with a target size: the passes are tasks built from the fitted task's own records.
#include "engine/ffmpeg_logger.h"
#include "engine/transcode/size_fit.h"
#include "engine/transcode/transcoder.h"

namespace vm {

void TCustomTranscoder::FitToSize(TFFmpeg& task, const TOutputOptions& o) {
  if (o.VideoBitrate <= 0 || !EncodesTwoPass(task.VideoEncoderName())) return;
  auto fit = std::make_unique<TSizeFit>();
  fit->TargetBytes = o.TargetSize;
  fit->VideoBitrate = o.VideoBitrate;
  fit->OutputName = task.OutputFileName(task.OutputCount() - 1);
  const int verbosity = verbosity_;
  TFFmpeg* owner = &task;
  fit->MakeTask = [owner, verbosity](const TPassRequest& request, std::string& error) {
    std::unique_ptr<TCustomFFmpeg> made;
    try {
      auto pass = std::make_unique<TFFmpeg>(owner->MaxFiles());
      pass->Options().State().Verbose = verbosity;
      for (int i = 0; i < owner->InputCount(); ++i) {
        TInputOptions in;
        if (owner->HasInputOptions(i)) {
          in = owner->InputOptions(i);
        } else {
          InitInputOptions(in);
          in.FileName = owner->InputFileName(i);
        }
        pass->InputOptions(i) = in;
        ApplyInputRecord(*pass, in);
        if (!pass->OpenInput(in.FileName)) {
          error = pass->LastErrorText();
          return made;
        }
      }
      TOutputOptions out = owner->OutputOptions(0);
      out.TargetSize = 0;
      out.VideoBitrate = request.VideoBitrate;
      out.FileName = request.OutputName;
      out.ExtOptions += "\r\npass=" + std::to_string(request.Pass) + "\r\npasslogfile=" + request.StatsPrefix;
      // The first pass only gathers the pictures' statistics.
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
