/*
 * Reads User.ini's "Save_n" sections into catalogue profiles. ReadUserProfiles walks the sections
 * in number order and skips those whose Index is -1. It appends one TFormat per used section, each
 * built by ReadUserProfile on top of the built-in profile its Index names.
 */
#include "core/catalogue/user_profiles.h"

#include <algorithm>

namespace vm {

TFormat ReadUserProfile(const TIniFile& ini, const std::string& s, const TFormat& base) {
  // Starts from base, so any field not read here keeps the base profile's value.
  TFormat f = base;
  f.Name = ini.ReadString(s, "Name", "");
  f.categoryid = ini.ReadInteger(s, "categoryid", -1);
  f.Width = ini.ReadInteger(s, "Width", -1);
  f.Height = ini.ReadInteger(s, "Height", -1);
  f.Video_Bitrate = ini.ReadInteger(s, "Video_Bitrate", -1);
  f.Frame_Rate = ini.ReadFloat(s, "Frame_Rate", -1.0);
  f.Sample_Rate = ini.ReadInteger(s, "Sample_Rate", -1);
  f.Audio_Bitrate = ini.ReadInteger(s, "Audio_Bitrate", -1);
  f.Channels = ini.ReadInteger(s, "Channels", -1);
  f.Interpolation = ini.ReadInteger(s, "Interpolation", -1);
  f.ResizeStyle = ini.ReadInteger(s, "ResizeStyle", -1);
  f.Zoom = ini.ReadInteger(s, "Zoom", -1);
  f.AudioEncoder = ini.ReadString(s, "AudioEncoder", "");
  f.VideoEncoder = ini.ReadString(s, "VideoEncoder", "");
  f.Norm = ini.ReadInteger(s, "Norm", -1);
  f.Formate = ini.ReadInteger(s, "Formate", -1);
  f.KeepHdr = ini.ReadInteger(s, "KeepHdr", 0) == 1;  // sections shifted from older files hold -1
  f.AllAudioTracks = ini.ReadInteger(s, "AllAudioTracks", 0) == 1;
  // Profiles saved before the setting existed take the default of the profile they came from.
  const int copy = ini.ReadInteger(s, "CopyStreams", -1);
  f.CopyStreams = copy >= 0 ? copy : ProfileCopyStreams(base);
  f.TargetSize = std::max(ini.ReadFloat(s, "TargetSize", 0), 0.0);  // shifted sections hold -1
  return f;
}

void ReadUserProfiles(const TIniFile& ini, int lastBuiltin, std::vector<TFormat>& formatList) {
  for (int n = 1; n <= kMaxUserProfiles; ++n) {
    const std::string section = "Save_" + std::to_string(n);
    const int index = ini.ReadInteger(section, "Index", -1);
    if (index == -1) continue;
    // Only indices up to lastBuiltin count, so a user profile never becomes another's base even as
    // formatList grows. Any other index, such as -2 or one past the built-ins, gets a default
    // TFormat as its base.
    const bool hasBase = index >= 0 && index <= lastBuiltin && index < static_cast<int>(formatList.size());
    const TFormat base = hasBase ? formatList[static_cast<std::size_t>(index)] : TFormat{};
    formatList.push_back(ReadUserProfile(ini, section, base));
  }
}

}  // namespace vm
