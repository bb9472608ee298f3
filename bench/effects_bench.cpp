// Milliseconds per 1280x720 frame for each video effect at its strongest and for all of them
// together, on one thread: the thread's CPU time (what the work costs, whatever else runs on the
// machine) and the wall time. The old film reads its overlay from the program's data/oldfilm.dat.
//   vidmoor-effects-bench [frames]
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/program_dir.h"
#include "core/effects/effect_processor.h"
#include "engine/ffmpeg_loader.h"
#include "media/av_probe.h"

namespace {

// A busy picture: gradients and a little hash, so no effect meets flat colour only.
vm::TBitmap Picture() {
  vm::TBitmap b(1280, 720);
  for (int y = 0; y < b.Height(); ++y) {
    std::uint8_t* p = b.ScanLine(y);
    for (int x = 0; x < b.Width(); ++x, p += 3) {
      p[0] = static_cast<std::uint8_t>(x / 5);
      p[1] = static_cast<std::uint8_t>(y / 3);
      p[2] = static_cast<std::uint8_t>((x * 7 + y * 13) ^ (x >> 3));
    }
  }
  return b;
}

double CpuMilliseconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

struct TTiming {
  double cpu = 0, wall = 0;  // milliseconds per frame
};

TTiming PerFrame(vm::TEffectProcessor& processor, const vm::TTree& entry, int frames) {
  const vm::TBitmap source = Picture();
  vm::TBitmap frame = source;
  processor.ApplyEffects(frame, entry);  // warm up the work pictures
  TTiming t;
  for (int i = 0; i < frames; ++i) {
    frame = source;
    const double cpu = CpuMilliseconds();
    const auto start = std::chrono::steady_clock::now();
    processor.ApplyEffects(frame, entry);
    t.wall += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    t.cpu += CpuMilliseconds() - cpu;
  }
  t.cpu /= frames;
  t.wall /= frames;
  return t;
}

}  // namespace

int main(int argc, char** argv) {
  const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 30;
  std::string error;
  if (!vm::LoadAVLib(vm::kProbeLibs, vm::ProgramDir() + "LibAV", error)) {
    std::fprintf(stderr, "Can not find required files, please reinstall!\n%s\n", error.c_str());
    return 1;
  }
  vm::TAVProbe overlayProbe;
  if (!overlayProbe.Open(vm::ProgramDir() + "data/oldfilm.dat")) {
    std::fprintf(stderr, "Can not find required files, please reinstall!\n");
    return 1;
  }
  vm::TProbeOverlay overlay(overlayProbe);
  vm::TEffectProcessor processor(&overlay);

  std::printf("%-12s %8s %8s\n", "effect", "cpu_ms", "wall_ms");
  vm::TTree all;
  all.EffectOn = all.EffectWholeFrame = true;
  for (const vm::TEffectKind& kind : vm::EffectKinds()) {
    vm::TTree one;
    one.EffectOn = one.EffectWholeFrame = true;
    one.*kind.Field = all.*kind.Field = kind.Max;
    if (kind.Field == &vm::TTree::OldFilm) processor.ResetLines(kind.Max, 1280);
    const TTiming t = PerFrame(processor, one, frames);
    std::printf("%-12s %8.2f %8.2f\n", kind.Caption, t.cpu, t.wall);
    std::fflush(stdout);
  }
  const TTiming t = PerFrame(processor, all, frames);
  std::printf("%-12s %8.2f %8.2f\n", "all", t.cpu, t.wall);
  return 0;
}
