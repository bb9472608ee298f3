// The main window's preview: the player's panel, its handlers and the list's selection.
#include <filesystem>

#include "app/main/main_window.h"
#include "app/player/preview_panel.h"
#include "common/program_dir.h"
#include "service/preferences_window.h"

namespace vm {

void TForm1::HostPreview() {
  TPreviewControls controls;
  controls.Panel1 = Panel1;
  controls.GlimButton_play = GlimButton_play;
  controls.GlimButton_pause = GlimButton_pause;
  controls.GlimButton_stop = GlimButton_stop;
  controls.GlimButton_shot = GlimButton_shot;
  controls.GlimButton_open = GlimButton_open;
  controls.bsSkinSlider2 = bsSkinSlider2;
  controls.PLAY_BAR = PLAY_BAR;
  controls.Label8 = Label8;
  controls.Label7 = Label7;
  controls.SOUND_ON = SOUND_ON;
  controls.SOUND_OFF = SOUND_OFF;
  controls.SOUND_VOL = SOUND_VOL;
  // The preferences window holds the live snapshot settings once it exists.
  TSnapshotSettings snapshots;
  snapshots.Folder = [this] {
    std::string folder = preferences_ ? preferences_->SnapshotDir() : setup_.Snapshot();
    // The program's own snapshot folder is made on first use, so a fresh install can take
    // snapshots; a folder the user chose and later removed still gets the message.
    if (IncludeTrailingSlash(folder) == IncludeTrailingSlash(setup_.DefaultSnapshotDir())) {
      std::error_code ec;
      std::filesystem::create_directories(folder, ec);
    }
    return folder;
  };
  snapshots.Format = [this] {
    return preferences_ ? preferences_->SnapshotFormat() : setup_.SnapshotFormat();
  };
  snapshots.Count = [this] { return preferences_ ? preferences_->SnapshotCount() : setup_.SnapshotCount(); };
  snapshots.SetCount = [this](int count) {
    if (preferences_)
      preferences_->SetSnapshotCount(count);
    else
      setup_.SetSnapshotCount(count);
  };
  preview_ = std::make_unique<TPreviewPanel>(
      controls, workspace_, FFPlayer, std::move(snapshots), [this](const std::string& text) { Say(text); },
      nullptr);
  TPreviewPanel* preview = preview_.get();
  connect(Tree1, &TConversionList::PreviewFileChanged, preview,
          [preview](const QString&, const QString& duration) { preview->PreviewFileChanged(duration); });
  connect(Tree1, &TConversionList::PreviewCleared, preview, [preview] { preview->PreviewCleared(); });
  connect(Tree1, &TConversionList::EntriesRemoved, preview, [preview] { preview->EntriesRemoved(); });
  // Closing the window silences the preview before anything is stopped.
  mutePlayer_ = [this] { FFPlayer.SetAudioVolume(0); };
}

}  // namespace vm
