// Seeks the preview player (no window: a null surface, sound on whatever SDL_AUDIODRIVER
// names) to targets spread over the file, paused and then playing, as the preview panel's
// position bar does, and reports on its last line "max_seek_err_ms=E mean_seek_ms=T
// max_seek_ms=M": the largest |target - time of the picture shown| and the mean and largest
// time from the seek request to that picture.
// Usage: vidmoor-seek-bench LIBAV_FOLDER FILE [TARGETS]
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "common/main_thread.h"
#include "media/player/ff_player.h"

namespace {

std::int64_t SteadyMicroseconds() {
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Waits (at most 10 s) for the first picture after the last seek.
bool WaitShown(vm::TFFPlayer& player, std::int64_t& pts, std::int64_t& shownAt) {
  const std::int64_t end = SteadyMicroseconds() + 10000000;
  while (!player.SeekShown(pts, shownAt)) {
    if (SteadyMicroseconds() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s LIBAV_FOLDER FILE [TARGETS]\n", argv[0]);
    return 2;
  }
  const int count = argc > 3 ? std::atoi(argv[3]) : 20;
  vm::MainThread();  // this thread is the main thread
  vm::TFFPlayer player;
  player.TriggerEventInMainThread = false;
  if (!player.LoadAVLib(argv[1]) || !player.Open(argv[2], nullptr, true)) {
    std::fprintf(stderr, "%s\n", player.LastError().c_str());
    return 1;
  }
  std::int64_t pts = 0, shownAt = 0;
  if (!WaitShown(player, pts, shownAt)) {
    std::fprintf(stderr, "no first picture\n");
    return 1;
  }
  const std::int64_t duration = player.Probe().FormatContext()->duration;
  // Targets off the key frames, not on whole frames, spread over the file; the first half
  // while paused, the second half while playing.
  std::vector<std::int64_t> targets;
  for (int i = 0; i < count; ++i) targets.push_back(duration * (2 * i + 1) / (2 * count + 1) + 13000);
  std::rotate(targets.begin(), targets.begin() + count / 2, targets.end());
  double largestError = 0, sum = 0, largest = 0;
  for (int i = 0; i < count; ++i) {
    if (i == count / 2) {
      player.Resume();
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    const std::int64_t requested = SteadyMicroseconds();
    player.Seek(0, targets[i]);
    if (!WaitShown(player, pts, shownAt)) {
      std::fprintf(stderr, "no picture after the seek to %lld\n", static_cast<long long>(targets[i]));
      return 1;
    }
    const double error = std::fabs(double(pts - targets[i])) / 1000;
    const double took = double(shownAt - requested) / 1000;
    std::fprintf(stderr, "%s target %.3f s: shown %.3f s after %.0f ms\n",
                 player.IsPaused() ? "paused" : "playing", targets[i] / 1e6, pts / 1e6, took);
    largestError = std::max(largestError, error);
    sum += took;
    largest = std::max(largest, took);
    // Playing, the picture runs on a moment before the next seek.
    std::this_thread::sleep_for(std::chrono::milliseconds(player.IsPaused() ? 50 : 300));
  }
  player.Stop(true);
  std::printf("max_seek_err_ms=%.1f mean_seek_ms=%.1f max_seek_ms=%.1f\n", largestError, sum / count,
              largest);
  return 0;
}
