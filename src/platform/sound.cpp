#include "platform/sound.h"

#include "common/program_dir.h"
#include "engine/av_entry_points.h"
#include "engine/ffmpeg_loader.h"
#include "platform/platform_slot.h"

namespace vm {

TSdlSound::TSdlSound(std::string libraryFolder) : libraryFolder_(std::move(libraryFolder)) {}

TSdlSound::~TSdlSound() {
  Stop();
  if (audioInit_) lav::SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool TSdlSound::InitAudio() {
  if (audioInit_) return true;
  if (!TFFmpegLoader::Instance().Loaded(libSDL) && !LoadAVLib(LibBit(libSDL), libraryFolder_, lastError_))
    return false;
  // SDL would turn SIGTERM and SIGINT into quit events nobody reads; the program has its own.
  // The hint is read from the environment when SDL starts its event part.
  lav::SDL_setenv(SDL_HINT_NO_SIGNAL_HANDLERS, "1", 1);
  if (lav::SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    lastError_ = lav::SDL_GetError();
    return false;
  }
  audioInit_ = true;
  return true;
}

bool TSdlSound::PlayAsync(const std::string& wavFile) {
  Stop();
  // A missing file stays silent without waking the audio system.
  if (!FileExists(wavFile) || !InitAudio()) return false;
  SDL_AudioSpec spec{};
  Uint8* samples = nullptr;
  Uint32 length = 0;
  if (!lav::SDL_LoadWAV_RW(lav::SDL_RWFromFile(wavFile.c_str(), "rb"), 1, &spec, &samples, &length)) {
    lastError_ = lav::SDL_GetError();
    return false;
  }
  spec.callback = nullptr;  // queued playback
  device_ = lav::SDL_OpenAudioDevice(nullptr, 0, &spec, nullptr, 0);
  bool ok = device_ != 0 && lav::SDL_QueueAudio(device_, samples, length) == 0;
  if (!ok) lastError_ = lav::SDL_GetError();
  lav::SDL_FreeWAV(samples);  // the queue keeps its own copy
  if (!ok) {
    Stop();
    return false;
  }
  lav::SDL_PauseAudioDevice(device_, 0);
  return true;
}

void TSdlSound::Stop() {
  if (device_ == 0) return;
  lav::SDL_CloseAudioDevice(device_);
  device_ = 0;
}

namespace {
TPlatformSlot<TSoundPlayer, TNullSound> soundSlot;
}  // namespace

std::shared_ptr<TSoundPlayer> Sound() {
  return soundSlot.Get();
}

void SetSound(std::shared_ptr<TSoundPlayer> sound) {
  soundSlot.Set(std::move(sound));
}

}  // namespace vm
