// Writes the old-film overlay data/oldfilm.dat: a few seconds of mostly white video with
// flicker, a soft dark vignette, dust specks, blotches and the odd hair. The old-film effect
// multiplies these frames into the picture, so white changes nothing and dark marks darken.
// The file is a plain YUV4MPEG2 stream, which the media probe opens by its content.
//   vm_make_oldfilm <output file>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 240;
constexpr int kHeight = 180;
constexpr int kRate = 15;
constexpr int kFrames = 4 * kRate;
constexpr double kWhite = 235;                      // video-range white
constexpr std::uint8_t kTintU = 124, kTintV = 131;  // a faint warm tint

class Random {
 public:
  explicit Random(std::uint32_t seed) : engine_(seed) {}
  // Uniform on [lo, hi); computed from the raw engine so every build makes the same film.
  double Uniform(double lo, double hi) { return lo + (hi - lo) * (engine_() / 4294967296.0); }
  int Below(int n) { return static_cast<int>(engine_() % static_cast<std::uint32_t>(n)); }

 private:
  std::mt19937 engine_;
};

using Plane = std::vector<double>;  // luma, 0..255

void Darken(Plane& y, double cx, double cy, double radius, double depth) {
  const int x0 = std::max(0, static_cast<int>(cx - radius - 1)),
            x1 = std::min(kWidth - 1, static_cast<int>(cx + radius + 1));
  const int y0 = std::max(0, static_cast<int>(cy - radius - 1)),
            y1 = std::min(kHeight - 1, static_cast<int>(cy + radius + 1));
  for (int row = y0; row <= y1; ++row)
    for (int col = x0; col <= x1; ++col) {
      const double d = std::hypot(col - cx, row - cy) / radius;
      if (d >= 1) continue;
      const double weight = 1 - d * d;  // soft edge
      double& v = y[static_cast<std::size_t>(row * kWidth + col)];
      v = std::min(v, v - depth * weight);
    }
}

Plane MakeFrame(Random& rnd) {
  Plane y(static_cast<std::size_t>(kWidth * kHeight));
  const double flicker = rnd.Uniform(-14, 2);
  for (int row = 0; row < kHeight; ++row)
    for (int col = 0; col < kWidth; ++col) {
      const double dx = (col - kWidth / 2.0) / (kWidth / 2.0), dy = (row - kHeight / 2.0) / (kHeight / 2.0);
      const double vignette = 28 * std::pow(std::min(1.0, (dx * dx + dy * dy) / 2), 1.5);
      y[static_cast<std::size_t>(row * kWidth + col)] = kWhite + flicker - vignette;
    }
  const int specks = 15 + rnd.Below(30);
  for (int i = 0; i < specks; ++i)
    Darken(y, rnd.Uniform(0, kWidth), rnd.Uniform(0, kHeight), rnd.Uniform(0.7, 1.8), rnd.Uniform(60, 170));
  const int blotches = rnd.Below(4);
  for (int i = 0; i < blotches; ++i)
    Darken(y, rnd.Uniform(0, kWidth), rnd.Uniform(0, kHeight), rnd.Uniform(3, 9), rnd.Uniform(50, 140));
  if (rnd.Below(6) == 0) {  // a hair: a thin dark curl
    double x = rnd.Uniform(20, kWidth - 20), yy = rnd.Uniform(20, kHeight - 20), angle = rnd.Uniform(0, 6.3);
    const int length = 20 + rnd.Below(30);
    for (int s = 0; s < length; ++s) {
      Darken(y, x, yy, 0.9, 120);
      angle += rnd.Uniform(-0.25, 0.25);
      x += std::cos(angle);
      yy += std::sin(angle);
    }
  }
  return y;
}

bool WriteFile(const std::string& path) {
  const std::string temp = path + ".tmp";
  std::FILE* out = std::fopen(temp.c_str(), "wb");
  if (out == nullptr) return false;
  std::fprintf(out, "YUV4MPEG2 W%d H%d F%d:1 Ip A1:1 C420jpeg\n", kWidth, kHeight, kRate);
  Random rnd(19770501);
  std::vector<std::uint8_t> luma(static_cast<std::size_t>(kWidth * kHeight));
  const std::vector<std::uint8_t> u(static_cast<std::size_t>(kWidth * kHeight / 4), kTintU);
  const std::vector<std::uint8_t> v(u.size(), kTintV);
  bool ok = true;
  for (int f = 0; f < kFrames && ok; ++f) {
    const Plane y = MakeFrame(rnd);
    for (std::size_t i = 0; i < y.size(); ++i)
      luma[i] = static_cast<std::uint8_t>(std::clamp(std::lround(y[i]), 16L, 235L));
    ok = std::fputs("FRAME\n", out) >= 0 && std::fwrite(luma.data(), 1, luma.size(), out) == luma.size() &&
         std::fwrite(u.data(), 1, u.size(), out) == u.size() &&
         std::fwrite(v.data(), 1, v.size(), out) == v.size();
  }
  ok = std::fclose(out) == 0 && ok;
  if (ok) ok = std::rename(temp.c_str(), path.c_str()) == 0;
  if (!ok) std::remove(temp.c_str());
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: vm_make_oldfilm <output file>\n");
    return 2;
  }
  if (!WriteFile(argv[1])) {
    std::fprintf(stderr, "vm_make_oldfilm: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
