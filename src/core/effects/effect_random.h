#pragma once
// The effects' random numbers: a 32-bit linear congruential generator. It is cheap enough
// for colour noise and dust on every byte of a frame, and a seed repeats a sequence exactly.
#include <cstddef>
#include <cstdint>

namespace vm {

class TEffectRandom {
 public:
  static constexpr std::uint32_t kMultiplier = 0x08088405u;

  explicit TEffectRandom(std::uint32_t seed = 0x2545F491u) : seed_(seed) {}

  void Seed(std::uint32_t seed) { seed_ = seed; }
  // Uniform on 0 .. n-1 (0 for n <= 0).
  int Random(int n) {
    seed_ = seed_ * kMultiplier + 1u;
    if (n <= 0) return 0;
    return static_cast<int>((static_cast<std::uint64_t>(seed_) * static_cast<std::uint32_t>(n)) >> 32);
  }
  // count values of Random(n), exactly as count calls give them, computed in eight
  // interleaved steps so that whole rows of a picture draw theirs at once.
  void Fill(std::int32_t* out, int count, int n);

 private:
  std::uint32_t seed_;
};

inline void TEffectRandom::Fill(std::int32_t* out, int count, int n) {
  constexpr int kLanes = 8;
  if (count < kLanes || n <= 0) {
    for (int i = 0; i < count; ++i) out[i] = Random(n);
    return;
  }
  // Eight steps at once: x(k + 8) = A8 * x(k) + C8.
  std::uint32_t a8 = 1, c8 = 0;
  for (int k = 0; k < kLanes; ++k) {
    c8 = c8 * kMultiplier + 1u;
    a8 *= kMultiplier;
  }
  std::uint32_t lane[kLanes];
  for (std::uint32_t& s : lane) s = seed_ = seed_ * kMultiplier + 1u;
  const auto range = static_cast<std::uint64_t>(static_cast<std::uint32_t>(n));
  const int full = count / kLanes * kLanes;
  std::uint32_t last = seed_;
  for (int i = 0; i < full; i += kLanes) {
    for (int j = 0; j < kLanes; ++j) {
      out[i + j] = static_cast<std::int32_t>((lane[j] * range) >> 32);
    }
    last = lane[kLanes - 1];
    for (std::uint32_t& s : lane) s = s * a8 + c8;
  }
  for (int j = 0; j < count - full; ++j) {
    out[full + j] = static_cast<std::int32_t>((lane[j] * range) >> 32);
    last = lane[j];
  }
  seed_ = last;
}

}  // namespace vm
