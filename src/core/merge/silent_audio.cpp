/*
 * Writes a WAV file of 16-bit PCM silence that is long enough to cover a given duration. The
 * header is built in memory with the little-endian helpers. The file is then opened, and the
 * header and zeroed sample bytes are written in 64 KiB chunks. Any failure returns false with a
 * message in `error`.
 */
#include "core/merge/silent_audio.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace vm {
namespace {

// WAV is little-endian whatever the machine.
void Put(std::vector<unsigned char>& out, std::uint32_t value, int bytes) {
  // Byte i holds bits 8i to 8i+7, lowest first; for example 44100 (0xAC44) written as 4 bytes
  // gives 44 AC 00 00.
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

void PutTag(std::vector<unsigned char>& out, const char* tag) {
  out.insert(out.end(), tag, tag + 4);
}

}  // namespace

bool WriteSilentWav(const std::string& path, std::int64_t durationUs, int sampleRate, int channels,
                    std::string& error) {
  if (sampleRate <= 0 || channels <= 0 || durationUs <= 0) {
    error = "no length or format for the silence of '" + path + "'";
    return false;
  }
  // Rounds up so the silence is never shorter than asked: 1,000,001 µs at 44100 Hz gives 44101
  // frames, and at least one frame is always written.
  const std::int64_t frames = std::max<std::int64_t>(1, (durationUs * sampleRate + 999999) / 1000000);
  const std::int64_t blockAlign = 2LL * channels;
  const std::int64_t dataSize = frames * blockAlign;
  // The RIFF size field holds 36 + dataSize in 32 bits, so the data is kept below that limit with
  // a small margin.
  if (dataSize > 0xFFFFFF00LL - 36) {
    error = "the silence for '" + path + "' would be too long for a WAV file";
    return false;
  }
  std::vector<unsigned char> header;
  PutTag(header, "RIFF");
  Put(header, static_cast<std::uint32_t>(36 + dataSize), 4);
  PutTag(header, "WAVE");
  PutTag(header, "fmt ");
  Put(header, 16, 4);
  Put(header, 1, 2);  // PCM
  Put(header, static_cast<std::uint32_t>(channels), 2);
  Put(header, static_cast<std::uint32_t>(sampleRate), 4);
  Put(header, static_cast<std::uint32_t>(sampleRate * blockAlign), 4);
  Put(header, static_cast<std::uint32_t>(blockAlign), 2);
  Put(header, 16, 2);
  PutTag(header, "data");
  Put(header, static_cast<std::uint32_t>(dataSize), 4);

  // The deleter closes the file on every return path below.
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "wb"), &std::fclose);
  if (!file) {
    error = "Could not open '" + path + "'";
    return false;
  }
  bool ok = std::fwrite(header.data(), 1, header.size(), file.get()) == header.size();
  const std::vector<unsigned char> zeros(64 * 1024, 0);
  for (std::int64_t left = dataSize; ok && left > 0;) {
    const std::size_t n =
        static_cast<std::size_t>(std::min<std::int64_t>(left, static_cast<std::int64_t>(zeros.size())));
    ok = std::fwrite(zeros.data(), 1, n, file.get()) == n;
    left -= static_cast<std::int64_t>(n);
  }
  // Flushing makes buffered write errors show before the handle is closed.
  ok = ok && std::fflush(file.get()) == 0;
  if (!ok) error = "Could not write '" + path + "'";
  return ok;
}

}  // namespace vm
