#pragma once
// A file of silence: the sound a merged item's file without audio gets in the first pass,
// so the joined output keeps its audio track across that part.
#include <cstdint>
#include <string>

namespace vm {

// 16-bit PCM WAV of the given length. False with a message when it cannot be written.
bool WriteSilentWav(const std::string& path, std::int64_t durationUs, int sampleRate, int channels,
                    std::string& error);

}  // namespace vm
