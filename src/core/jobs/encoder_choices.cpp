/*
 * Builds the lists of encoder names that a profile offers for video and audio. EncoderChoices
 * calls Choices once per stream kind with a key function, and Choices feeds candidates in a fixed
 * order to a TChoiceList, which keeps the first name for each key and drops later names that come
 * to the same codec. ProfileFixesEncoders decides whether the built-in candidate arrays are added
 * at all. When they are, each candidate must be available in the loaded libraries and held by the
 * profile's container.
 */
#include "core/jobs/encoder_choices.h"

#include <algorithm>

#include "common/text_format.h"
#include "core/catalogue/item_texts.h"
#include "core/jobs/encoder_names.h"
#include "engine/options/codec_compat.h"
#include "engine/options/container_codecs.h"

namespace vm {
namespace {

// The box's item for the container's default encoder.
constexpr const char* kDefaultEncoderText = "Default";
// The catalogue's "Phone" group: phones and tablets.
constexpr int kDeviceCategory = 2;

// The encoders worth offering besides a profile's own, most wanted first. H.263 and AMR stay
// with the profiles that name them: they take only a few frame sizes and sample rates.
const char* const kVideoEncoders[] = {"libx264",    "libx265", "libsvtav1", "libaom-av1", "libvpx-vp9",
                                      "libvpx",     "mpeg4",   "libxvid",   "libtheora",  "mpeg2video",
                                      "mpeg1video", "wmv2",    "wmv1",      "flv"};
const char* const kAudioEncoders[] = {"aac",   "libmp3lame", "libopus",  "libvorbis", "ac3",
                                      "eac3",  "mp2",        "flac",     "alac",      "wmav2",
                                      "wmav1", "pcm_s16le",  "pcm_s24le"};

// Two names that give the same encoder with the same settings are one choice.
std::string VideoKey(const std::string& name) {
  // "Default" normalises to empty and gets an empty key, so every name NormalizeEncoderName
  // empties counts as one choice.
  const std::string n = NormalizeEncoderName(name);
  if (n.empty()) return "";
  const TVideoEncoderChoice choice = MapVideoEncoder(n);
  const TCodecName now = CurrentCodec(choice.Codec);
  // Without its own tag, the key takes the current codec's tag. "xvid" and "libxvid" both map to
  // libxvid with no preset and share a key, while "divx" keeps its "DIVX" tag apart from plain
  // "mpeg4".
  const std::string tag = choice.Tag.empty() ? std::to_string(now.Tag) : choice.Tag;
  return CurrentCodecName(choice.Codec) + "/" + tag + "/" + choice.Preset;
}

std::string AudioKey(const std::string& name) {
  const std::string n = NormalizeEncoderName(name);
  // The audio key is only the current codec name, so "mp3" and "libmp3lame" both come to
  // CurrentCodecName("libmp3lame") and count as one.
  return n.empty() ? "" : CurrentCodecName(MapAudioEncoder(n));
}

// Keeps names in the order they are added. keys_ and names_ grow together, so entry i of each
// belongs to the same name. After Take, keys_ still holds every key while names_ has been moved
// out.
class TChoiceList {
 public:
  explicit TChoiceList(std::string (*key)(const std::string&)) : key_(key) {}
  void Add(const std::string& name) {
    if (Trim(name).empty()) return;
    const std::string k = key_(name);
    if (std::find(keys_.begin(), keys_.end(), k) != keys_.end()) return;
    keys_.push_back(k);
    names_.push_back(name);
  }
  std::vector<std::string> Take() { return std::move(names_); }

 private:
  std::string (*key_)(const std::string&);
  std::vector<std::string> keys_;
  std::vector<std::string> names_;
};

std::vector<std::string> Choices(const TFormat& p, const std::string& own, const std::string& list,
                                 const std::string& now, std::string (*key)(const std::string&),
                                 const char* const* others, std::size_t otherCount, bool video) {
  TChoiceList choices(key);
  // The profile's own encoder always leads; an empty one is shown as the container default.
  choices.Add(own.empty() ? std::string(kDefaultEncoderText) : own);
  const std::vector<std::string> items = SplitList(list);
  // A profile without a list still offers the container default.
  if (items.empty()) choices.Add(kDefaultEncoderText);
  for (const std::string& item : items) choices.Add(item);
  // Added after the profile's entries, so the entry's current choice appears only when neither the
  // own encoder nor the list already gave its key.
  choices.Add(now);
  if (!ProfileFixesEncoders(p)) {
    for (std::size_t i = 0; i < otherCount; ++i) {
      const std::string name = others[i];
      // Availability and container checks take codec names, so each candidate is mapped first.
      const std::string codec = video ? MapVideoEncoder(name).Codec : MapAudioEncoder(name);
      if (EncoderAvailable(codec) && ContainerTakes(p.Extension, codec)) choices.Add(name);
    }
  }
  return choices.Take();
}

bool Contains(const std::string& text, const char* part) {
  return text.find(part) != std::string::npos;
}

}  // namespace

bool ProfileFixesEncoders(const TFormat& p) {
  // A user's profile keeps the picture of the profile it was saved from.
  if (p.categoryid == kDeviceCategory || p.IconName == "ICONPHONE" || p.IconName == "ICONTABLET") return true;
  // Any profile whose name contains PSP or PS3 counts, not only device-category ones.
  if (Contains(p.Name, "PSP") || Contains(p.Name, "PS3")) return true;
  for (const char* fourcc : {"PSP ", "PS3 ", "s263", "mpg1", "mpg2", "RV10", "RV20"})
    if (SameText(p.FourCC, fourcc)) return true;
  const std::string x = LowerCase(p.Extension);
  // RealMedia extensions and an H.263 encoder also fix the list.
  return x == ".rm10" || x == ".rm20" || SameText(p.VideoEncoder, "h263");
}

TEncoderChoices EncoderChoices(const TFormat& p, const std::string& videoNow, const std::string& audioNow) {
  TEncoderChoices c;
  // Without video, c.Video stays empty; the audio list is always built.
  if (p.HasVideo())
    c.Video = Choices(p, p.VideoEncoder, p.VideoEnclist, videoNow, VideoKey, kVideoEncoders,
                      std::size(kVideoEncoders), true);
  c.Audio = Choices(p, p.AudioEncoder, p.AudioEnclist, audioNow, AudioKey, kAudioEncoders,
                    std::size(kAudioEncoders), false);
  return c;
}

bool ContainerTakes(const std::string& extension, const std::string& codec) {
  // An empty codec is false without consulting the container table, and only THolding::Yes gives
  // true.
  return !codec.empty() && ContainerHolds(extension, codec) == THolding::Yes;
}

}  // namespace vm
