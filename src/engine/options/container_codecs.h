#pragma once
// Which encoders a kind of output file can hold: what the loaded libraries say, mended where
// a muxer refuses what its own query allows (FLAC or VP9 in QuickTime), and narrowed for
// files whose name promises one family of codecs (".wav" is PCM, ".wma" is Windows Media).
#include <string>

namespace vm {

enum class THolding { Yes, No, Unknown };

// Whether a file with `extension` (".mp4", ".rm10" …, any case) can hold what the encoder of
// that name makes (after the renames of CurrentCodec, so "libfaac" counts as AAC). Unknown
// when nothing can be told: no libraries loaded, no such encoder, or no container for the
// extension.
THolding ContainerHolds(const std::string& extension, const std::string& encoderName);

}  // namespace vm
