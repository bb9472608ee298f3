#pragma once
// The entry's encoder choices in the codec names the transcoder takes. Names of older
// libraries ("libfaac") are kept here; the engine's codec-name table turns them into
// today's encoders when the task is built.
#include <string>

namespace vm {

// "Default" becomes empty; every name is lower-cased.
std::string NormalizeEncoderName(const std::string& name);

struct TVideoEncoderChoice {
  std::string Codec;
  std::string Tag;     // "DIVX" for DivX
  std::string Preset;  // "libx264-default" for H.264
};

// Both take a normalised, non-empty name.
TVideoEncoderChoice MapVideoEncoder(const std::string& name);
std::string MapAudioEncoder(const std::string& name);

// A source whose extension names an audio-only format: no video is read from it.
bool IsAudioOnlySource(const std::string& path);

}  // namespace vm
