#include "core/jobs/job_builder.h"

#include <filesystem>

#include "common/program_dir.h"
#include "common/text_format.h"
#include "common/user_dirs.h"
#include "core/catalogue/audio_track_choice.h"
#include "core/jobs/encoder_choices.h"
#include "core/jobs/encoder_names.h"
#include "core/jobs/output_name.h"
#include "core/jobs/output_picture.h"
#include "core/jobs/size_target.h"

namespace vm {
namespace {

std::string SizeText(int width, int height) {
  return std::to_string(width) + "x" + std::to_string(height);
}

bool Either(const std::string& x, const char* a, const char* b) {
  return x == a || x == b;
}

// The first rule whose container matches applies; the rest are skipped. An encoder the
// entry chose wins over a container's default where the container holds it.
void ApplyContainerRules(const TTree& e, TOutputOptions& r, std::string& x) {
  if (Either(x, ".flv", ".swf")) {
    if (r.AudioSampleRate != 11025 && r.AudioSampleRate != 22050 && r.AudioSampleRate != 44100)
      r.AudioSampleRate = 22050;
  } else if (x == ".ogg") {
  } else if (e.ProfileName.find("PSP") != std::string::npos ||
             e.ProfileName.find("PS3") != std::string::npos) {
    r.FileFormat = "psp";
  } else if (x == ".mp4" && e.VideoEncoder.empty()) {
    if (e.FourCC == "PS3 ") r.FileFormat = "psp";
  } else if (x == ".rm10") {
    r.VideoCodec = "rv10";
    x = "_rv10.rm";
  } else if (x == ".rm20") {
    r.VideoCodec = "rv20";
    x = "_rv20.rm";
  } else if (x == ".mp4" && e.AudioEncoder.empty()) {
    r.AudioCodec = "libfaac";
  } else if (x == ".wmv") {
    r.VideoCodec = e.VideoEncoder.empty() ? "wmv2" : e.VideoEncoder;
    r.AudioCodec = e.AudioEncoder.empty() ? "wmav2" : e.AudioEncoder;
  } else if (x == ".mkv") {
    if (!ContainerTakes(x, r.VideoCodec) || r.VideoCodec == "libx264") {
      r.VideoCodec = "libx264";
      r.VideoPreset = "libx264-default";
    }
  } else if (x == ".wma") {
    r.DisableVideo = true;
    if (!ContainerTakes(x, r.AudioCodec)) r.AudioCodec = "wmav2";
  } else if (x == ".asf") {
  } else if (Either(x, ".3gp", ".3g2")) {
    // The rules are for H.263, the container's own codec; H.264 or Xvid chosen stay as they are.
    if (r.VideoCodec != "h263" && r.VideoCodec != "mpeg4" && ContainerTakes(x, r.VideoCodec)) return;
    if (r.VideoCodec != "mpeg4" && !IsH263FrameSize(r.FrameSize)) {
      r.VideoCodec = "mpeg4";
      r.AudioCodec = "libfaac";
      r.AudioBitrate = 128000;
      r.AudioSampleRate = 44100;
    }
    if (r.VideoCodec != "mpeg4") {
      // H.263 at a standard size: narrow-band mono audio, as phones of that kind expect.
      r.AudioChannels = 1;
      r.AudioSampleRate = 8000;
      if (r.AudioBitrate > 12200) r.AudioBitrate = 12200;
    }
  } else if (x == ".mpg" && !ContainerTakes(x, r.VideoCodec)) {
    if (Either(e.FourCC, "mpg1", "MPG1")) r.VideoCodec = "mpeg1video";
    if (Either(e.FourCC, "mpg2", "MPG2")) r.VideoCodec = "mpeg2video";
  }
}

// Containers that phones, players and browsers open: their video is 8-bit 4:2:0 whatever
// the source (4:2:2, 4:4:4, 10-bit, alpha, palette), since most hardware plays nothing else.
bool IsDeviceContainer(const std::string& x) {
  for (const char* ext : {".3gp",  ".3g2", ".mp4", ".m4v", ".mov",     ".avi",     ".flv", ".f4v",
                          ".swf",  ".wmv", ".asf", ".mpg", ".mpeg",    ".vob",     ".ts",  ".m2ts",
                          ".webm", ".ogg", ".ogv", ".mkv", "_rv10.rm", "_rv20.rm", ".rm"})
    if (x == ext) return true;
  return false;
}

// Apple's players open HEVC in MP4 and QuickTime files only under the "hvc1" tag (the
// muxer's default is "hev1").
void TagHevcForApple(const std::string& x, TOutputOptions& r) {
  const bool hevc = r.VideoCodec == "libx265" || r.VideoCodec.find("hevc") != std::string::npos;
  if (hevc && (x == ".mp4" || x == ".mov" || x == ".m4v") && r.VideoTag.empty()) r.VideoTag = "hvc1";
}

}  // namespace

bool IsH263FrameSize(const std::string& frameSize) {
  for (const char* size : {"128x96", "176x144", "352x288", "704x576", "1408x1152"})
    if (frameSize == size) return true;
  return false;
}

TInputOptions TJobBuilder::BuildInputOptions(const TTree& entry) const {
  TInputOptions input;
  InitInputOptions(input);
  input.FileName = entry.FilePath;
  if (IsAudioOnlySource(entry.FilePath)) input.ExtOptions = "vn=1";
  if (entry.ClipOn && !Settings.ClipAccurate) input.StartTime = entry.ClipStart;
  return input;
}

std::string TJobBuilder::OutputFolder(const TTree& entry) const {
  if (entry.IsMerged) return UserDirs(Settings.ProgramDir).Merge;
  return IncludeTrailingSlash(Settings.OutputDir);
}

std::string TJobBuilder::OutputBaseName(const TTree& entry) {
  if (entry.IsMerged) return "Merge_Temp";
  return std::filesystem::path(entry.OutputBase).stem().string();
}

bool TJobBuilder::BuildOutputOptions(TTree& e, TOutputOptions& out) const {
  if (e.ProfileName == kNoProfileText || e.State == "Done") return false;
  TOutputOptions r;
  InitOutputOptions(r);
  r.Join = Settings.JoinOutput;
  r.Tag = e.ID;
  std::string x = LowerCase(e.Extension);

  if (e.Norm >= 0 && e.Norm <= 2) r.TargetNorm = e.Norm;

  if (e.Channels > 0) r.AudioChannels = e.Channels;
  if (e.Volume != -1) r.AudioVolume = e.Volume;
  if (e.SampleRate > 0) r.AudioSampleRate = static_cast<int>(e.SampleRate);
  r.AudioTrack = OutputAudioTrack(e, x);

  if (e.Width > 0 && e.Height > 0) r.FrameSize = SizeText(e.Width, e.Height);
  if (e.FrameRate > 0) r.FrameRate = FormatGeneral(e.FrameRate);
  if (!e.Aspect.empty() && e.Aspect != "Auto") r.FrameAspectRatio = e.Aspect;
  if (e.VideoBitrate > 0) r.VideoBitrate = static_cast<int>(e.VideoBitrate);
  if (e.AudioBitrate > 0) r.AudioBitrate = static_cast<int>(e.AudioBitrate);

  e.VideoEncoder = NormalizeEncoderName(e.VideoEncoder);
  e.AudioEncoder = NormalizeEncoderName(e.AudioEncoder);
  if (!e.VideoEncoder.empty()) {
    const TVideoEncoderChoice video = MapVideoEncoder(e.VideoEncoder);
    r.VideoCodec = video.Codec;
    if (!video.Tag.empty()) r.VideoTag = video.Tag;
    if (!video.Preset.empty()) r.VideoPreset = video.Preset;
  }
  if (!e.AudioEncoder.empty()) r.AudioCodec = MapAudioEncoder(e.AudioEncoder);

  ApplyContainerRules(e, r, x);
  TagHevcForApple(x, r);

  int sourceWidth = e.SourceWidth;
  int sourceHeight = e.SourceHeight;
  if (e.CropOn) {
    r.ExtOptions = "croptop=" + std::to_string(e.EdgeTop) + "\r\n" +
                   "cropbottom=" + std::to_string(e.SourceHeight - e.EdgeBottom) + "\r\n" +
                   "cropleft=" + std::to_string(e.EdgeLeft) + "\r\n" +
                   "cropright=" + std::to_string(e.SourceWidth - e.EdgeRight) + "\r\n";
    sourceWidth = e.EdgeRight - e.EdgeLeft;
    sourceHeight = e.EdgeBottom - e.EdgeTop;
  }

  if (e.Width + e.Height == 0) {
    r.DisableVideo = true;
  } else if (e.Aspect.empty() || e.Aspect == "Auto") {
    const TPictureFit fit = OutputPicture(e, r, x, sourceWidth, sourceHeight);
    // Square output pixels: the frame with its bars is shown in its own shape.
    const int frameWidth = fit.Width + fit.PadLeft + fit.PadRight;
    const int frameHeight = fit.Height + fit.PadTop + fit.PadBottom;
    if (frameHeight > 0) r.FrameAspectRatio = FormatGeneral(static_cast<double>(frameWidth) / frameHeight);
    r.PadTop = fit.PadTop;
    r.PadBottom = fit.PadBottom;
    r.PadLeft = fit.PadLeft;
    r.PadRight = fit.PadRight;
    r.PadColor = 0;
    if (fit.Width > 0 && fit.Height > 0) r.FrameSize = SizeText(fit.Width, fit.Height);
  }

  if (!r.DisableVideo && IsDeviceContainer(x)) r.ExtOptions += "pix_fmt=yuv420p\r\n";
  // Encoders that cannot take 10-bit pictures make SDR whatever the setting says.
  if (!r.DisableVideo && e.KeepHdr) r.ExtOptions += "keep_hdr=1\r\n";

  r.FileExt = x;
  r.FileName = UniqueOutputName(OutputFolder(e), OutputBaseName(e), x);
  // The engine keeps every subtitle track the container can hold and tells of the others;
  // merged items join several sources, whose tracks would not follow each other.
  r.DisableSubtitle = e.SubtitlesOff || e.IsMerged || Settings.MergePass || Settings.JoinOutput;

  if (e.ClipOn) {
    if (Settings.ClipAccurate) r.StartTime = e.ClipStart;
    r.Duration = e.ClipEnd - e.ClipStart;
  }

  if (Settings.MergePass) {
    if (e.Width > 0 && e.Height > 0)
      r.FrameAspectRatio = FormatGeneral(static_cast<double>(e.Width) / e.Height);
  } else {
    r.CustomHook = e.EffectOn;
  }
  // A merged item's files are converted one by one before they are joined: no one of them
  // knows the share of the size it may take.
  if (e.TargetSize > 0 && !r.DisableVideo && !e.IsMerged && !Settings.MergePass && !Settings.JoinOutput) {
    const TSizePlan plan = PlanTargetSize(e, r);
    r.TargetSize = plan.TargetBytes;
    if (plan.Refusal.empty()) r.VideoBitrate = plan.VideoBitrate;
  }
  out = std::move(r);
  return true;
}

}  // namespace vm
