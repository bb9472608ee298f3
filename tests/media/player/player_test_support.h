#pragma once
// The player under test: libraries from the build's LibAV/, SDL's dummy sound, a surface
// that remembers what it was shown, and the events as they arrive.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "common/main_thread.h"
#include "media/player/ff_player.h"
#include "support/test_paths.h"

namespace vmtest {

class RecordingSurface : public vm::TPlayerSurface {
 public:
  RecordingSurface(int width, int height) : width_(width), height_(height) {}
  void AreaSize(int& width, int& height) const override {
    width = width_;
    height = height_;
  }
  void Show(std::shared_ptr<const vm::TSurfaceImage> image) override {
    std::lock_guard<std::mutex> lock(lock_);
    if (image) {
      last_ = image;
      // The grey level in the middle of each picture, in showing order.
      const auto& p = *image;
      greys_.push_back(int((p.Pixels[std::size_t(p.Height / 2) * p.Width + p.Width / 2] >> 8) & 0xFF));
    }
    ++shows_;
  }
  void Clear() override {
    std::lock_guard<std::mutex> lock(lock_);
    ++clears_;
  }
  std::shared_ptr<const vm::TSurfaceImage> Last() const {
    std::lock_guard<std::mutex> lock(lock_);
    return last_;
  }
  std::vector<int> Greys() const {
    std::lock_guard<std::mutex> lock(lock_);
    return greys_;
  }
  int Shows() const {
    std::lock_guard<std::mutex> lock(lock_);
    return shows_;
  }

 private:
  int width_, height_;
  mutable std::mutex lock_;
  std::shared_ptr<const vm::TSurfaceImage> last_;
  std::vector<int> greys_;
  int shows_ = 0;
  int clears_ = 0;
};

// Events delivered on the player's event thread.
class EventLog {
 public:
  void Attach(vm::TFFPlayer& player) {
    player.TriggerEventInMainThread = false;
    player.OnPosition = [this](vm::TFFBaseComponent*, std::int64_t pts) {
      std::lock_guard<std::mutex> lock(lock_);
      positions_.push_back(pts);
      changed_.notify_all();
    };
    player.OnState = [this](vm::TFFBaseComponent*, vm::TPlayState state) {
      std::lock_guard<std::mutex> lock(lock_);
      states_.push_back(state);
      changed_.notify_all();
    };
  }
  // Waits (at most the given seconds: a stuck player fails, it does not hang the run).
  bool WaitFor(const std::function<bool()>& done, int seconds = 60) {
    std::unique_lock<std::mutex> lock(lock_);
    return changed_.wait_for(lock, std::chrono::seconds(seconds), done);
  }
  bool WaitState(vm::TPlayState state, int seconds = 60) {
    return WaitFor([&] { return Count(state) > 0; }, seconds);
  }
  int Count(vm::TPlayState state) const {  // lock_ held by the caller or not needed
    int n = 0;
    for (vm::TPlayState s : states_) n += s == state;
    return n;
  }
  const std::vector<std::int64_t>& PositionsLocked() const { return positions_; }  // inside WaitFor
  std::vector<std::int64_t> Positions() {
    std::lock_guard<std::mutex> lock(lock_);
    return positions_;
  }
  std::vector<vm::TPlayState> States() {
    std::lock_guard<std::mutex> lock(lock_);
    return states_;
  }
  void Reset() {
    std::lock_guard<std::mutex> lock(lock_);
    positions_.clear();
    states_.clear();
  }

 private:
  std::mutex lock_;
  std::condition_variable changed_;
  std::vector<std::int64_t> positions_;
  std::vector<vm::TPlayState> states_;
};

class PlayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // No sound card on test machines: SDL's dummy driver plays in real time into nothing.
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    vm::MainThread();  // this thread is the main thread
    ASSERT_TRUE(player_.LoadAVLib(LibAVDir())) << player_.LastError();
    events_.Attach(player_);
  }
  void TearDown() override { player_.Stop(true); }

  // Polls a condition of the player (not of its events) for at most the given seconds.
  static bool Eventually(const std::function<bool()>& done, int seconds = 60) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      vm::MainThread().Pump();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
  }

  RecordingSurface surface_{640, 480};  // outlives the player
  EventLog events_;
  vm::TFFPlayer player_;
};

}  // namespace vmtest
