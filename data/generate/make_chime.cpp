// Writes Complete.wav, the sound played when a conversion run finishes: a short two-note
// chime, 16-bit mono PCM at 44100 Hz.
//   vm_make_chime <output file>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// 44100 samples a second for 1.2 s gives 52920 samples in all.
constexpr int kRate = 44100;
constexpr double kSeconds = 1.2;
constexpr double kPi = 3.14159265358979323846;

// Start in seconds from the beginning of the file, frequency in Hz.
struct Note {
  double start;  // seconds
  double frequency;
};

// Rising G5 - C6, each note a bell-like tone: a strong fundamental, a quieter octave and a
// short inharmonic shimmer, all decaying.
constexpr Note kNotes[] = {{0.0, 783.99}, {0.16, 1046.50}};

// Each note is summed from its start sample to the end of the buffer, then the mix is scaled so
// its peak reaches 0.7 of full scale.
std::vector<std::int16_t> Render() {
  const int count = static_cast<int>(kRate * kSeconds);
  std::vector<double> mix(static_cast<std::size_t>(count), 0.0);
  for (const Note& n : kNotes)
    for (int i = static_cast<int>(n.start * kRate); i < count; ++i) {
      const double t = static_cast<double>(i) / kRate - n.start;
      // A 4 ms linear rise (176 samples) keeps a note from starting on a click.
      const double attack = std::min(1.0, t / 0.004);
      // Three partials with decay times 0.35, 0.18 and 0.07 s, so the higher ones die away first.
      const double tone = std::sin(2 * kPi * n.frequency * t) * std::exp(-t / 0.35) +
                          0.3 * std::sin(2 * kPi * 2 * n.frequency * t) * std::exp(-t / 0.18) +
                          0.12 * std::sin(2 * kPi * 2.76 * n.frequency * t) * std::exp(-t / 0.07);
      mix[static_cast<std::size_t>(i)] += attack * tone;
    }
  double peak = 0;
  for (const double s : mix) peak = std::max(peak, std::abs(s));
  std::vector<std::int16_t> pcm(mix.size());
  const int fade = kRate / 20;  // end exactly at silence
  for (int i = 0; i < count; ++i) {
    // tail is 1 until the last 2205 samples and 0 at the final sample: at i = count - 1 the ratio
    // is 0 / 2205.
    const double tail = std::min(1.0, static_cast<double>(count - 1 - i) / fade);
    pcm[static_cast<std::size_t>(i)] =
        static_cast<std::int16_t>(std::lround(mix[static_cast<std::size_t>(i)] / peak * 0.7 * 32767 * tail));
  }
  return pcm;
}

// WAV fields are little-endian: the lowest byte goes first.
void Put32(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
void Put16(std::string& out, std::uint16_t v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>(v >> 8));
}

// A 44-byte header, so the RIFF size is 36 header bytes after the size field plus the sample
// bytes.
std::string Wave(const std::vector<std::int16_t>& pcm) {
  const auto dataBytes = static_cast<std::uint32_t>(pcm.size() * 2);
  std::string out = "RIFF";
  Put32(out, 36 + dataBytes);
  out += "WAVEfmt ";
  Put32(out, 16);
  Put16(out, 1);  // PCM
  Put16(out, 1);  // mono
  Put32(out, kRate);
  // Byte rate: 44100 samples times 2 bytes for mono 16-bit; the next two fields are the block size
  // (2) and the bits per sample (16).
  Put32(out, kRate * 2);
  Put16(out, 2);
  Put16(out, 16);
  out += "data";
  Put32(out, dataBytes);
  for (const std::int16_t s : pcm) Put16(out, static_cast<std::uint16_t>(s));
  return out;
}

// Writes path.tmp and renames it over path, so an existing file is replaced only by a complete
// one; on any failure the temporary file is removed.
bool WriteFile(const std::string& path, const std::string& bytes) {
  const std::string temp = path + ".tmp";
  std::FILE* out = std::fopen(temp.c_str(), "wb");
  if (out == nullptr) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
  ok = std::fclose(out) == 0 && ok;
  if (ok) ok = std::rename(temp.c_str(), path.c_str()) == 0;
  if (!ok) std::remove(temp.c_str());
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: vm_make_chime <output file>\n");
    return 2;
  }
  if (!WriteFile(argv[1], Wave(Render()))) {
    std::fprintf(stderr, "vm_make_chime: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
