#pragma once
// The encoders the profile settings offer for an entry: the profile's own first, then the
// ones the loaded libraries have and the profile's container holds. Profiles made for one
// kind of player (phones, tablets, PSP and PS3, H.263 phones, VCD and DVD, RealMedia) keep
// to their own list, since what those players take is fixed.
#include <string>
#include <vector>

#include "core/catalogue/format.h"

namespace vm {

struct TEncoderChoices {
  std::vector<std::string> Video;  // empty for a profile without video
  std::vector<std::string> Audio;
};

// True for a profile whose player takes only the encoders the profile names.
bool ProfileFixesEncoders(const TFormat& profile);

// Names as profiles store them ("libx264", "aac", "Default" for the container's default).
// The profile's own encoder leads, then its list, then the entry's current choice
// (`videoNow`, `audioNow`) when neither has it, then the others; names that come to the
// same encoder appear once.
TEncoderChoices EncoderChoices(const TFormat& profile, const std::string& videoNow = "",
                               const std::string& audioNow = "");

// Whether the chosen encoder (a name after MapVideoEncoder / MapAudioEncoder) goes into a
// file of this extension; false when that cannot be told.
bool ContainerTakes(const std::string& extension, const std::string& codec);

}  // namespace vm
