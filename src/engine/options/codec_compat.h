#pragma once
// The one place where codec names and encoder settings of the older libraries meet today's.
// Profiles, the job builder and the built-in presets still speak the old names ("libfaac",
// "flags2=+mixed_refs", "me_method=hex" …); these calls turn them into what the loaded
// libraries know, with the same meaning.
#include <cstdint>
#include <string>
#include <vector>

namespace vm {

struct TCodecName {
  std::string Name;         // encoder name the loaded libraries know
  std::uint32_t Tag = 0;    // codec tag to use with it when the caller sets none (0: none)
  bool Substitute = false;  // the encoder asked for is missing here and this one stands in
};

// An encoder name that the loaded libraries know is returned unchanged; a renamed or dropped
// one becomes its current replacement ("libfaac" -> "aac"; an AMR-NB
// encoder name -> the AMR-NB encoder when the libraries have one, else "aac"; "libxvid" ->
// "mpeg4" with tag "XVID" when libxvid is absent). Names the table does not know are returned
// unchanged. Without loaded libraries the table's first choice is returned.
TCodecName CurrentCodec(const std::string& oldName);
std::string CurrentCodecName(const std::string& oldName);

// True when the loaded libraries can encode with `name` (after the renames above). Also true
// when no libraries are loaded, as nothing can be told then.
bool EncoderAvailable(const std::string& name);

// One setting in today's terms. Private settings belong to the encoder's own options
// (AVCodecContext::priv_data), the others to the generic codec options.
struct TCodecSetting {
  std::string Name;
  std::string Value;
  bool Private = false;
};

// Translates one old setting for the named encoder. True when the table knows the setting:
// out then holds its replacement (possibly several settings, possibly none when the old
// setting has no effect today). False when the setting is used as it stands.
// Example for "libx264": "partitions" "+parti8x8+parti4x4" -> partitions=i8x8,i4x4 (private);
// "flags2" "+mixed_refs-dct8x8" -> mixed-refs=1, 8x8dct=0 (private); "cqp" "0" -> qp=0.
bool TranslatePresetSetting(const std::string& codecName, const std::string& name, const std::string& value,
                            std::vector<TCodecSetting>& out);

// Private settings an encoder gets before the task's own: today's encoders whose defaults
// are far slower than a desktop converter can ask of its user (VP9 at cpu-used 1, AV1 at
// its slowest presets). Empty for encoders whose defaults are fine.
std::vector<TCodecSetting> EncoderDefaults(const std::string& encoderName);

}  // namespace vm
