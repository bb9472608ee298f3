/*
 * Writes an entry's settings into User.ini as the newest "Save_n" section and keeps the numbering
 * in step. SaveUserProfile shifts every section down through CopySection, which walks kUserKeys,
 * and then fills "Save_1". SavedUserProfile builds the matching TFormat. TUserProfileSlots applies
 * the same shift to its index table and reads sections with the same skipping rule as
 * ReadUserProfiles.
 */
#include "core/catalogue/user_profile_writer.h"

#include "common/text_format.h"
#include "engine/audio_track_numbers.h"

namespace vm {

namespace {

enum class TKeyKind { Integer, Text, Real };

struct TUserKey {
  const char* Name;
  TKeyKind Kind;
};

// The keys of one section, in the order they are copied and written.
constexpr TUserKey kUserKeys[] = {{"Index", TKeyKind::Integer},          {"Name", TKeyKind::Text},
                                  {"categoryid", TKeyKind::Integer},     {"Width", TKeyKind::Integer},
                                  {"Height", TKeyKind::Integer},         {"Video_Bitrate", TKeyKind::Integer},
                                  {"Frame_Rate", TKeyKind::Real},        {"Sample_Rate", TKeyKind::Integer},
                                  {"Audio_Bitrate", TKeyKind::Integer},  {"Channels", TKeyKind::Integer},
                                  {"Interpolation", TKeyKind::Integer},  {"ResizeStyle", TKeyKind::Integer},
                                  {"Zoom", TKeyKind::Integer},           {"AudioEncoder", TKeyKind::Text},
                                  {"VideoEncoder", TKeyKind::Text},      {"Norm", TKeyKind::Integer},
                                  {"Formate", TKeyKind::Integer},        {"KeepHdr", TKeyKind::Integer},
                                  {"AllAudioTracks", TKeyKind::Integer}, {"CopyStreams", TKeyKind::Integer},
                                  {"TargetSize", TKeyKind::Real}};

std::string Section(int n) {
  return "Save_" + std::to_string(n);
}

// Every key is written even when `from` lacks it: integers and reals as -1, texts as "". An empty
// section thus becomes one with Index -1, which readers skip as unused.
void CopySection(TIniFile& ini, const std::string& from, const std::string& to) {
  for (const TUserKey& key : kUserKeys) {
    switch (key.Kind) {
      case TKeyKind::Integer:
        ini.WriteInteger(to, key.Name, ini.ReadInteger(from, key.Name, -1));
        break;
      case TKeyKind::Text:
        ini.WriteString(to, key.Name, ini.ReadString(from, key.Name, ""));
        break;
      case TKeyKind::Real:
        ini.WriteFloat(to, key.Name, ini.ReadFloat(from, key.Name, -1.0));
        break;
    }
  }
}

}  // namespace

bool SaveUserProfile(TIniFile& ini, const TTree& e, const std::string& name) {
  ini.BeginUpdate();
  // Descending order copies Save_19 into Save_20 before Save_19 is overwritten. Ascending order
  // would spread Save_1 over every section.
  for (int n = kMaxUserProfiles - 1; n >= 1; --n) CopySection(ini, Section(n), Section(n + 1));
  const std::string s = Section(1);
  // Index holds the entry's profile index. ReadUserProfiles uses it to pick the base profile when
  // it addresses a built-in.
  ini.WriteInteger(s, "Index", e.ProfileIndex);
  ini.WriteString(s, "Name", name);
  ini.WriteInteger(s, "categoryid", kUserCategory);
  ini.WriteInteger(s, "Width", e.Width);
  ini.WriteInteger(s, "Height", e.Height);
  // The 64-bit rates are written as decimal text rather than through WriteInteger.
  ini.WriteString(s, "Video_Bitrate", std::to_string(e.VideoBitrate));
  ini.WriteFloat(s, "Frame_Rate", e.FrameRate);
  ini.WriteString(s, "Sample_Rate", std::to_string(e.SampleRate));
  ini.WriteString(s, "Audio_Bitrate", std::to_string(e.AudioBitrate));
  ini.WriteInteger(s, "Channels", e.Channels);
  ini.WriteInteger(s, "Interpolation", e.Interpolation);
  ini.WriteInteger(s, "ResizeStyle", e.ResizeStyle);
  ini.WriteInteger(s, "Zoom", e.Zoom);
  ini.WriteString(s, "AudioEncoder", e.AudioEncoder);
  ini.WriteString(s, "VideoEncoder", e.VideoEncoder);
  ini.WriteInteger(s, "Norm", e.Norm);
  ini.WriteInteger(s, "Formate", e.Formate);
  ini.WriteInteger(s, "KeepHdr", e.KeepHdr ? 1 : 0);
  // Only the "all tracks" choice is kept; a single chosen track is saved as 0.
  ini.WriteInteger(s, "AllAudioTracks", e.AudioTrack == kAllAudioTracks ? 1 : 0);
  ini.WriteInteger(s, "CopyStreams", e.CopyStreams);
  ini.WriteFloat(s, "TargetSize", e.TargetSize);
  return ini.EndUpdate();
}

TFormat SavedUserProfile(const TFormat& base, const TTree& e, const std::string& name) {
  TFormat f = base;
  f.Name = name;
  f.categoryid = kUserCategory;
  f.Width = e.Width;
  f.Height = e.Height;
  f.Video_Bitrate = e.VideoBitrate;
  f.Frame_Rate = e.FrameRate;
  f.Sample_Rate = e.SampleRate;
  f.Audio_Bitrate = e.AudioBitrate;
  f.Channels = e.Channels;
  f.Interpolation = e.Interpolation;
  f.ResizeStyle = e.ResizeStyle;
  f.Zoom = e.Zoom;
  f.AudioEncoder = e.AudioEncoder;
  f.VideoEncoder = e.VideoEncoder;
  f.Norm = e.Norm;
  f.Formate = e.Formate;
  f.AllAudioTracks = e.AudioTrack == kAllAudioTracks;
  f.CopyStreams = e.CopyStreams;
  f.TargetSize = e.TargetSize;
  return f;
}

std::string ProfileNameProblem(const std::string& name, const TProfileCatalogue& catalogue) {
  if (Trim(name).empty()) return "Please enter the name.";
  // The lookup uses the trimmed name and covers built-in and user profiles alike.
  if (catalogue.IndexOfName(Trim(name)) != -1)
    return "A profile named \"" + Trim(name) + "\" already exists, please enter another name.";
  return {};
}

TUserProfileSlots::TUserProfileSlots() : indices_(kMaxUserProfiles, -1) {}

TUserProfileSlots TUserProfileSlots::Read(const TIniFile& ini, int firstIndex) {
  TUserProfileSlots slots;
  int next = firstIndex;
  // With firstIndex 50 and only Save_1 and Save_3 used, the slots hold 50, -1, 51, -1 and so on.
  for (int n = 1; n <= kMaxUserProfiles; ++n)
    if (ini.ReadInteger(Section(n), "Index", -1) != -1)
      slots.indices_[static_cast<std::size_t>(n - 1)] = next++;
  return slots;
}

void TUserProfileSlots::Push(int catalogueIndex) {
  // Keeps the size at kMaxUserProfiles, matching the section SaveUserProfile loses at the end.
  indices_.pop_back();
  indices_.insert(indices_.begin(), catalogueIndex);
}

}  // namespace vm
