/*
 * Connects the preview controls to a shared player. Button, slider and sound handlers call into
 * the player, and the player's OnFileOpen, OnPosition and OnState callbacks, set in the
 * constructor, update the labels, the slider and the buttons. The workspace gives the file to
 * preview and holds the duration the player reported; that duration converts between slider values
 * (0..kSliderMax) and times. A drag-seek goes through drag_, and seekBar_ gets hooks for position,
 * duration, seek and play toggling. The destructor clears OnFileOpen and swaps in
 * default-constructed position and state handlers before it stops the player.
 */
#include "app/player/preview_panel.h"

#include <QApplication>
#include <cmath>

#include "common/text_format.h"
#include "media/player/snapshot_writer.h"
#include "platform/shell.h"

namespace vm {

TPreviewPanel::TPreviewPanel(TPreviewControls controls, TWorkspaceState& workspace, TFFPlayer& player,
                             TSnapshotSettings snapshots, std::function<void(const std::string&)> warn,
                             QObject* parent)
    : QObject(parent),
      c_(controls),
      workspace_(workspace),
      player_(player),
      snapshots_(std::move(snapshots)),
      warn_(std::move(warn)) {
  // The view is a child of Panel1 sized to its current rect. Each resize of the view tells the
  // player its surface changed.
  view_ = new TPlayerView(c_.Panel1);
  view_->setGeometry(c_.Panel1->rect());
  view_->OnResized = [this] { player_.SurfaceResized(); };
  c_.GlimButton_open->setEnabled(true);
  connect(c_.GlimButton_play, &TGlimButton::clicked, this, [this] { GlimButton_playClick(); });
  connect(c_.GlimButton_pause, &TGlimButton::clicked, this, [this] { GlimButton_pauseClick(); });
  connect(c_.GlimButton_stop, &TGlimButton::clicked, this, [this] { GlimButton_stopClick(); });
  connect(c_.GlimButton_shot, &TGlimButton::clicked, this, [this] { GlimButton_shotClick(); });
  connect(c_.GlimButton_open, &TGlimButton::clicked, this, [this] { GlimButton_openClick(); });
  connect(c_.bsSkinSlider2, &QSlider::sliderPressed, this, [this] { bsSkinSlider2Down(); });
  connect(c_.bsSkinSlider2, &QSlider::valueChanged, this, [this](int v) { bsSkinSlider2Change(v); });
  connect(c_.bsSkinSlider2, &QSlider::sliderReleased, this, [this] { bsSkinSlider2MouseUp(); });
  // Only a left-button release acts. SOUND_ON mutes and brings SOUND_OFF up over it; SOUND_OFF
  // hides itself and unmutes.
  connect(c_.SOUND_ON, &TGlimImage::MouseUp, this, [this](QObject*, Qt::MouseButton b) {
    if (b == Qt::LeftButton) SOUND_ONClick();
  });
  connect(c_.SOUND_OFF, &TGlimImage::MouseUp, this, [this](QObject*, Qt::MouseButton b) {
    if (b == Qt::LeftButton) SOUND_OFFClick();
  });
  connect(c_.SOUND_VOL, &QSlider::valueChanged, this, [this](int v) { SOUND_VOLChange(v); });
  // Only the duration is taken from the open event; the other arguments, including the two
  // out-parameters, are left untouched.
  player_.OnFileOpen = [this](TFFBaseComponent*, std::int64_t duration, int, int, int&, int&) {
    FFPlayerFileOpen(duration);
  };
  player_.OnPosition = [this](TFFBaseComponent*, std::int64_t pts) { FFPlayerPosition(pts); };
  player_.OnState = [this](TFFBaseComponent*, TPlayState state) { FFPlayerState(state); };
  notice_ = new TSnapshotNotice(c_.Panel1);
  notice_->OnClicked = [this] { GlimButton_openClick(); };
  seekBar_ = new TSeekBarControl(c_.bsSkinSlider2, view_, this);
  // With neither a video nor an audio stream open, the seek bar is told the position is -1.
  seekBar_->Position = [this] { return NothingOpen() ? -1 : player_.Position(); };
  seekBar_->Duration = [this] { return workspace_.PreviewDuration; };
  seekBar_->OnSeek = [this](std::int64_t target) { player_.SeekAfterPending(0, target); };
  // Pauses a file that is playing. Otherwise it plays only when the play button is enabled, so the
  // toggle never starts what the buttons forbid.
  seekBar_->OnTogglePlay = [this] {
    if (!NothingOpen() && !player_.IsPaused())
      GlimButton_pauseClick();
    else if (c_.GlimButton_play->isEnabled())
      GlimButton_playClick();
  };
}

TPreviewPanel::~TPreviewPanel() {
  player_.OnFileOpen = nullptr;
  TPositionEvent noPosition;
  TPlayStateEvent noState;
  player_.SwapEventHandlers(noPosition, noState);
  player_.Stop(true);
}

// Both stream indexes at -1 is taken as no file open.
bool TPreviewPanel::NothingOpen() const {
  return player_.VideoStreamIndex() == -1 && player_.AudioStreamIndex() == -1;
}

void TPreviewPanel::SetButtons(bool play, bool pause, bool stop, bool shot) {
  c_.GlimButton_play->setEnabled(play);
  c_.GlimButton_pause->setEnabled(pause);
  c_.GlimButton_stop->setEnabled(stop);
  c_.GlimButton_shot->setEnabled(shot);
}

// Scales a slider value by the preview duration. With a duration of 540000, value 135 gives 540000
// * 135 / 270 = 270000; multiplying before dividing keeps integer precision.
std::int64_t TPreviewPanel::SliderTime(int value) const {
  return workspace_.PreviewDuration * value / kSliderMax;
}

void TPreviewPanel::GlimButton_playClick() {
  // With no preview file this does nothing.
  if (workspace_.PreviewFile.empty()) return;
  // A different file, or one with no open stream, is reopened from scratch with ScreenWidth and
  // ScreenHeight reset to 0. Otherwise the file already loaded resumes.
  if (player_.FileName() != workspace_.PreviewFile ||
      (player_.VideoStreamIndex() == -1 && player_.AudioStreamIndex() == -1)) {
    player_.Stop(true);
    player_.ScreenWidth = 0;
    player_.ScreenHeight = 0;
    // The result is not examined: a file that does not open leaves the buttons as if it did.
    player_.Open(workspace_.PreviewFile, view_, false);
  } else {
    player_.Resume();
  }
  c_.bsSkinSlider2->setEnabled(true);
  c_.Panel1->show();
  // The buttons are set here at once; FFPlayerFileOpen and FFPlayerState may set them again when
  // the player reports.
  SetButtons(false, true, true, true);
}

void TPreviewPanel::GlimButton_pauseClick() {
  // The buttons change only when the player reports psPause or psStep.
  player_.Pause();
}

void TPreviewPanel::GlimButton_stopClick() {
  player_.Stop(true);
  // Blank clears the last frame from the view; the buttons follow the psStop event.
  view_->Blank();
}

void TPreviewPanel::FFPlayerFileOpen(std::int64_t duration) {
  // The whole window is disabled while the controls are reset for the new file, and enabled again
  // at the end.
  QWidget* window = c_.Panel1->window();
  window->setEnabled(false);
  c_.Label7->setText(QString::fromStdString(FormatTime(duration)));
  // The stored duration drives SliderTime, FFPlayerPosition and the seek bar's Duration hook.
  workspace_.PreviewDuration = duration;
  c_.SOUND_VOL->setValue(player_.AudioVolume());
  c_.SOUND_VOL->setEnabled(true);
  c_.PLAY_BAR->resize(0, c_.PLAY_BAR->height());
  c_.bsSkinSlider2->setValue(0);
  c_.bsSkinSlider2->setEnabled(true);
  SetButtons(true, false, false, false);
  window->setEnabled(true);
}

void TPreviewPanel::FFPlayerPosition(std::int64_t pts) {
  // Positions are ignored until a positive duration is known, which also keeps the division below
  // from dividing by zero.
  if (workspace_.PreviewDuration <= 0) return;
  // The knob is not moved while the user holds it or drag_ is dragging, but the time label always
  // updates. Example: pts 270000 of 540000 gives value 135.
  if (!c_.bsSkinSlider2->isSliderDown() && !drag_.Dragging())
    c_.bsSkinSlider2->setValue(int(kSliderMax * pts / workspace_.PreviewDuration));
  c_.Label8->setText(QString::fromStdString(FormatTime(pts)));
}

// With no stream open the press does nothing, so drag_ never follows an empty player.
void TPreviewPanel::bsSkinSlider2Down() {
  // A click jumps the knob before the bar counts as held: the seek starts here.
  if (NothingOpen()) return;
  drag_.Follow(SliderTime(c_.bsSkinSlider2->value()));
}

void TPreviewPanel::bsSkinSlider2Change(int value) {
  // The played part ends under the knob however wide the window made the bar.
  const double scale = c_.bsSkinSlider2->width() / 280.0;
  // With the slider 560 wide the scale is 2.0, and value 100 gives a bar of lround((100 - 11) * 2)
  // = 178 pixels.
  c_.PLAY_BAR->resize(int(std::lround((value - value * 0.11) * scale)), c_.PLAY_BAR->height());
  // Only a held knob feeds drag_, so values set by FFPlayerPosition or by code do not seek.
  if (c_.bsSkinSlider2->isSliderDown()) drag_.Follow(SliderTime(value));
  // repaint draws at once instead of at a later event-loop pass, so the knob and the bar move
  // together.
  c_.bsSkinSlider2->repaint();
}

void TPreviewPanel::bsSkinSlider2MouseUp() {
  const QString before = c_.Label8->text();
  // Release gets the final target and a check on whether Label8's text has changed since before
  // the call. When it returns true, the buttons show playing.
  if (drag_.Release(SliderTime(c_.bsSkinSlider2->value()), [&] { return c_.Label8->text() != before; }))
    SetButtons(false, true, true, true);
}

void TPreviewPanel::FFPlayerState(TPlayState state) {
  // A state can arrive after the user has already changed it again (a drag resumes while
  // the pause it made is still on its way); the buttons follow the player as it is now.
  switch (state) {
    case psPause:
    case psStep:
      // Play is enabled only if the player is still paused when this state arrives.
      if (player_.IsPaused()) SetButtons(true, false, true, true);
      break;
    // Stop resets the time label, the slider and the bar; the bar is left 1 pixel wide.
    case psStop:
      c_.Panel1->update();
      view_->update();
      SetButtons(true, false, false, false);
      c_.Label8->setText("00:00:00.000");
      c_.bsSkinSlider2->setEnabled(false);
      c_.bsSkinSlider2->setValue(0);
      c_.PLAY_BAR->resize(1, c_.PLAY_BAR->height());
      break;
    case psEnd:
      // The preview rests on the first picture.
      player_.Seek(0, 0);
      player_.Pause();
      break;
    case psPlay:
    case psResume:
      if (!player_.IsPaused()) SetButtons(false, true, true, true);
      break;
  }
}

void TPreviewPanel::SOUND_ONClick() {
  c_.SOUND_OFF->show();
  c_.SOUND_OFF->raise();
  // Muting leaves the volume slider's value as it is.
  player_.SetMute(true);
}

void TPreviewPanel::SOUND_OFFClick() {
  c_.SOUND_OFF->hide();
  player_.SetMute(false);
}

void TPreviewPanel::SOUND_VOLChange(int value) {
  // The slider value goes straight to the player; FFPlayerFileOpen first set the slider from the
  // player's own volume.
  player_.SetAudioVolume(value);
}

void TPreviewPanel::GlimButton_shotClick() {
  std::int64_t pts = 0;
  // CurrentFrame also fills pts, which is not used here. A zero-width bitmap means there is no
  // frame, and nothing is saved.
  const TBitmap bitmap = player_.CurrentFrame(pts);
  if (bitmap.Width() == 0) return;
  // Each settings callback that is missing falls back: counter 0, an empty folder, format 0.
  const int counter = snapshots_.Count ? snapshots_.Count() : 0;
  const std::string folder = snapshots_.Folder ? snapshots_.Folder() : "";
  const std::string file = SnapshotFileName(folder, player_.FileName(), counter,
                                            SnapshotExtension(snapshots_.Format ? snapshots_.Format() : 0));
  if (WriteSnapshot(bitmap, file)) {
    // The counter advances only after a successful write, so a failed save reuses the same number
    // next time.
    if (snapshots_.SetCount) snapshots_.SetCount(counter + 1);
    notice_->ShowSaved(file);
  } else {
    warn_("Can not found specified folder, picture has not been saved.");
  }
}

void TPreviewPanel::GlimButton_openClick() {
  // The notice's click handler also lands here.
  if (snapshots_.Folder) Shell()->Open(snapshots_.Folder());
}

// Stops with false rather than the true used elsewhere, blanks the view and enables only play. The
// caller supplies the duration text because the file is not opened here.
void TPreviewPanel::PreviewFileChanged(const QString& durationText) {
  c_.Label7->setText(durationText);
  player_.Stop(false);
  view_->Blank();
  SetButtons(true, false, false, false);
  c_.Panel1->show();
}

void TPreviewPanel::PreviewCleared() {
  player_.Stop(true);
  view_->Blank();
  // With the preview file cleared, play does nothing until a new file is set.
  workspace_.PreviewFile.clear();
  c_.bsSkinSlider2->setValue(0);
  c_.PLAY_BAR->resize(1, c_.PLAY_BAR->height());
  SetButtons(false, false, false, false);
  c_.bsSkinSlider2->setEnabled(false);
  c_.SOUND_VOL->setEnabled(false);
}

// Both time labels are reset, while the buttons and the workspace's preview file stay as they
// were.
void TPreviewPanel::EntriesRemoved() {
  player_.Stop(true);
  view_->Blank();
  c_.Label8->setText("00:00:00.000");
  c_.Label7->setText("00:00:00.000");
}

}  // namespace vm
