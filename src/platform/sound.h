#pragma once
// Playing a short WAV file (the "conversion finished" sound) without waiting for it.
#include <cstdint>
#include <memory>
#include <string>

namespace vm {

class TSoundPlayer {
 public:
  virtual ~TSoundPlayer() = default;
  // Starts playing and returns; a sound still playing is cut off. False (and silence)
  // when the file is missing or not a WAV file, or there is no audio device.
  virtual bool PlayAsync(const std::string& wavFile) = 0;
  virtual void Stop() = 0;
};

class TNullSound : public TSoundPlayer {
 public:
  bool PlayAsync(const std::string&) override { return false; }
  void Stop() override {}
};

// SDL2 audio through the lav:: tables; SDL is loaded from libraryFolder on first use.
// Main thread only: the device plays from SDL's own queue, so no thread of ours runs.
class TSdlSound : public TSoundPlayer {
 public:
  explicit TSdlSound(std::string libraryFolder);
  ~TSdlSound() override;
  bool PlayAsync(const std::string& wavFile) override;
  void Stop() override;
  bool DeviceOpen() const { return device_ != 0; }
  const std::string& LastError() const { return lastError_; }

 private:
  bool InitAudio();

  std::string libraryFolder_;
  std::string lastError_;
  bool audioInit_ = false;
  std::uint32_t device_ = 0;  // SDL_AudioDeviceID, 0 when closed
};

// The process-wide sound player; a null one until the program installs SDL's.
std::shared_ptr<TSoundPlayer> Sound();
void SetSound(std::shared_ptr<TSoundPlayer> sound);

}  // namespace vm
