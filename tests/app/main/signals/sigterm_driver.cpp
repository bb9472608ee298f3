// The windowed program with a hand on it: once the main window shows, it adds the clip named
// on the command line and converts it with the completion sound on. When the sound has
// played it writes its process id into the marker file; from there on it is the ordinary
// program waiting in its message loop, with the progress window showing "Finish".
#include <unistd.h>

#include <fstream>
#include <memory>
#include <string>

#include "app/main/conversion_run.h"
#include "app/main/program.h"
#include "platform/sound.h"
#include "service/preferences_window.h"

namespace {

class MarkingSound : public vm::TSoundPlayer {
 public:
  MarkingSound(std::shared_ptr<vm::TSoundPlayer> sound, std::string marker)
      : sound_(std::move(sound)), marker_(std::move(marker)) {}
  bool PlayAsync(const std::string& wavFile) override {
    const bool played = sound_->PlayAsync(wavFile);
    if (played) std::ofstream(marker_) << ::getpid() << "\n";
    return played;
  }
  void Stop() override { sound_->Stop(); }

 private:
  std::shared_ptr<vm::TSoundPlayer> sound_;
  std::string marker_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  const std::string clip = argv[1];
  const std::string marker = argv[2];
  int qtArgc = 1;
  return vm::RunVidmoor(qtArgc, argv, [clip, marker](vm::TAppWindows& windows) {
    vm::SetSound(std::make_shared<MarkingSound>(vm::Sound(), marker));
    windows.Form_Preferences->SetSoundOn(true);
    windows.Form_Preferences->SetAfterDone(0);
    windows.Form1->Tree1->AddFiles({QString::fromStdString(clip)});
    windows.Form1->Run()->GlimButton_RUNClick();
  });
}
