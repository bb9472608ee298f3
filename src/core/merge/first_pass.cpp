/*
 * Prepares the first pass of a merged item. Queue probes each child file, fills the profile's open
 * rates from the parts, and marks which parts lack the audio or picture that others have. It
 * writes a silent WAV or black video for those parts into the merge folder and records each
 * written path in the shared job lists. It then hands the settings, the children and the per-child
 * filler paths to the job queue.
 */
#include "core/merge/first_pass.h"

#include <filesystem>

#include "core/jobs/output_name.h"
#include "core/merge/black_picture.h"
#include "core/merge/silent_audio.h"

namespace vm {

TMergePartFacts ReadMergePartFacts(TCustomAVProbe& probe, const std::string& path) {
  TMergePartFacts facts;
  // The probe is closed on failure too, so the next part starts with a closed probe.
  if (!probe.Open(path)) {
    probe.Close();
    return facts;
  }
  facts.Opened = true;
  TFileStreamInfo file;
  probe.GetFileStreamInfo(file);
  facts.Duration = file.Duration > 0 ? file.Duration : 0;
  facts.HasAudio = probe.AudioStreamCount() > 0;
  facts.HasVideo = probe.VideoStreamCount() > 0;
  if (facts.HasAudio) {
    TAudioStreamInfo audio;
    probe.GetAudioStreamInfo(audio);
    facts.SampleRate = audio.SampleRate > 0 ? audio.SampleRate : 0;
    facts.Channels = audio.Channels > 0 ? audio.Channels : 0;
  }
  if (facts.HasVideo) {
    TVideoStreamInfo video;
    probe.GetVideoStreamInfo(video);
    if (video.FrameRateNum > 0 && video.FrameRateDen > 0)
      facts.FrameRate = static_cast<double>(video.FrameRateNum) / video.FrameRateDen;
    // The picture sets the part's length; the silence must not outlast it.
    if (video.DurationUs > 0) facts.Duration = video.DurationUs;
  }
  probe.Close();
  return facts;
}

TTree FirstPassSettings(const TTree& item, const std::vector<TMergePartFacts>& parts) {
  TTree settings = item;
  for (const TMergePartFacts& part : parts) {
    // Each field is filled on its own from the first part that has it, so the frame rate and the
    // sample rate may come from different files. A value the profile sets is kept.
    if (settings.FrameRate <= 0 && part.FrameRate > 0) settings.FrameRate = part.FrameRate;
    if (settings.SampleRate <= 0 && part.SampleRate > 0) settings.SampleRate = part.SampleRate;
    if (settings.Channels <= 0 && part.Channels > 0) settings.Channels = part.Channels;
  }
  return settings;
}

std::vector<bool> PartsNeedingSilence(const std::vector<TMergePartFacts>& parts) {
  bool anyAudio = false;
  for (const TMergePartFacts& part : parts) anyAudio = anyAudio || part.HasAudio;
  std::vector<bool> silence;
  // A part that could not be opened never gets a filler; this includes an "Effect" child, whose
  // facts stay empty.
  for (const TMergePartFacts& part : parts) silence.push_back(anyAudio && part.Opened && !part.HasAudio);
  return silence;
}

std::vector<bool> PartsNeedingPicture(const std::vector<TMergePartFacts>& parts) {
  bool anyVideo = false;
  for (const TMergePartFacts& part : parts) anyVideo = anyVideo || part.HasVideo;
  std::vector<bool> picture;
  for (const TMergePartFacts& part : parts) picture.push_back(anyVideo && part.Opened && !part.HasVideo);
  return picture;
}

bool TMergeFirstPass::Queue(TTree& item, const std::vector<const TTree*>& children) {
  // Returning true skips this item and lets the queueing go on.
  if (item.State == kMissingState) return true;  // a file of it is gone
  std::error_code ec;
  // A folder that cannot be created is not reported here. Writing a filler then fails, and that
  // part goes without one.
  std::filesystem::create_directories(mergeDir_, ec);
  std::vector<TMergePartFacts> parts;
  for (const TTree* child : children)
    parts.push_back(child->FileName == "Effect" ? TMergePartFacts{}
                                                : ReadMergePartFacts(probe_, child->FilePath));
  TTree settings = FirstPassSettings(item, parts);
  const std::vector<bool> silence = PartsNeedingSilence(parts);
  const std::vector<bool> picture = PartsNeedingPicture(parts);
  // An audio profile drops the picture anyway.
  const bool videoOut = settings.Width + settings.Height > 0;
  // A file's own crop or effects need the picture: said before anything is converted.
  for (const TTree* child : children)
    if (!videoOut && child->FileName != "Effect" && (child->CropOn || child->EffectOn))
      return queue_.Refuse("The crop or effects of \"" + child->FileName +
                           "\" cannot be applied: the merged item's profile keeps no picture.");
  // One slot per child, matched by index; an empty path means that child has no filler.
  std::vector<std::string> fillers(children.size());
  for (std::size_t i = 0; i < children.size(); ++i) {
    std::string path, error;
    bool written = false;
    // Silence is tried first, so a part with neither sound nor picture, among parts that have
    // both, gets only the silence.
    if (silence[i]) {
      path = UniqueOutputName(mergeDir_, "Merge_Silence", ".wav");
      // 44100 Hz and 2 channels are used only when neither the profile nor any part gave a value.
      const int rate = settings.SampleRate > 0 ? static_cast<int>(settings.SampleRate) : 44100;
      const int channels = settings.Channels > 0 ? settings.Channels : 2;
      written = WriteSilentWav(path, parts[i].Duration, rate, channels, error);
    } else if (picture[i] && videoOut) {
      path = UniqueOutputName(mergeDir_, "Merge_Black", ".y4m");
      written = WriteBlackVideo(path, parts[i].Duration, settings.FrameRate, error);
    } else {
      continue;
    }
    // Without its filler the file still converts; the join then stops at the missing stream.
    if (!written) {
      std::error_code removeError;
      std::filesystem::remove(path, removeError);
      continue;
    }
    lists_.MergeFillers.push_back(path);
    fillers[i] = path;
  }
  const bool ok = queue_.QueueMergedItem(settings, children, fillers);
  // Only the source size and pixel aspect go back to `item`. Its other settings keep the profile's
  // values, not the ones filled in from the parts.
  item.SourceWidth = settings.SourceWidth;
  item.SourceHeight = settings.SourceHeight;
  item.SourcePixelAspect = settings.SourcePixelAspect;
  return ok;
}

}  // namespace vm
