#pragma once
// TForm_clip: the clip window. It plays the entry's file in its own panel through the main
// window's player, shows the time track with a start and an end marker, takes typed start and
// end times, and can play just the section. While it shows, the player reports to it; after
// it closes, to whoever it reported to before.
#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <cstdint>
#include <functional>
#include <string>

#include "editors/clip/clip_track.h"
#include "media/player/ff_player.h"
#include "service/glim_button.h"
#include "service/glim_image.h"
#include "service/seek_drag.h"

namespace vm {

class TPlayerView;
class TSeekBarControl;

// A marker on the time track: reports the cursor's screen x while it is held.
class TClipMarker : public QWidget {
 public:
  explicit TClipMarker(bool start, QWidget* parent = nullptr);
  std::function<void(int screenX)> OnDown;
  std::function<void(int screenX)> OnMove;
  std::function<void()> OnUp;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  bool start_;
  bool held_ = false;
};

class TForm_clip : public QDialog {
  Q_OBJECT
 public:
  static constexpr int kSliderMax = 406;
  static constexpr int kTrackTop = 358;

  explicit TForm_clip(TFFPlayer& player, QWidget* parent = nullptr);
  ~TForm_clip() override;

  // Set before showing: the file, and the section it has already (0, 0: none).
  std::string SourceFile;
  void SetStoredSection(std::int64_t start, std::int64_t end) {
    storedStart_ = start;
    storedEnd_ = end;
  }
  // The section chosen (read after OK).
  std::int64_t ClipStart() const { return track_.ClipStart(); }
  std::int64_t ClipEnd() const { return track_.ClipEnd(); }
  const TClipTrack& Track() const { return track_; }
  bool PlayingClip() const { return section_.Playing(); }

  // Opening: false when the player cannot open the file (the window then closes at once).
  bool FormActivate();
  void FFPlayerFileOpen(std::int64_t duration);
  void FFPlayerPosition(std::int64_t position);
  void FFPlayerState(TPlayState state);
  void GlimButton_playClick();
  void GlimButton_pauseClick();
  void GlimButton_stopClick();
  void GlimButton_play1Click();  // play section
  void GlimButton1Click();       // set start here
  void GlimButton2Click();       // set end here
  void Button_start_OKClick();
  void Button_end_OKClick();
  void Button_resetClick();
  void bsSkinSlider2Down();
  void bsSkinSlider2Change(int value);
  void bsSkinSlider2MouseUp();
  void SOUND_ONClick();
  void SOUND_OFFClick();
  void SOUND_VOLChange(int value);
  // A marker held, moved to the cursor's screen x, let go.
  void MarkerDown(int screenX);
  void MarkerMove(bool start, int screenX);
  void MarkerUp();

  QFrame* display = nullptr;
  TPlayerView* View = nullptr;
  QLabel* Label8 = nullptr;  // position
  QLabel* Label7 = nullptr;  // duration
  TGlimImage* SOUND_ON = nullptr;
  TGlimImage* SOUND_OFF = nullptr;
  QSlider* SOUND_VOL = nullptr;
  QSlider* bsSkinSlider2 = nullptr;
  QFrame* PLAY_BAR = nullptr;
  QFrame* Image_clip = nullptr;
  TClipMarker* GlimButton_start = nullptr;
  TClipMarker* GlimButoon_end = nullptr;
  QLineEdit* Edit1 = nullptr;
  QLineEdit* Edit2 = nullptr;
  QPushButton* Button_start_OK = nullptr;
  QPushButton* Button_end_OK = nullptr;
  QPushButton* Button_reset = nullptr;
  QLabel* Label3 = nullptr;  // section length
  TGlimButton* GlimButton_play = nullptr;
  TGlimButton* GlimButton_pause = nullptr;
  TGlimButton* GlimButton_stop = nullptr;
  TGlimButton* GlimButton_play1 = nullptr;
  TGlimButton* GlimButton1 = nullptr;
  TGlimButton* GlimButton2 = nullptr;
  QPushButton* Button_OK = nullptr;
  QPushButton* button_cancel = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;
  void done(int result) override;

 private:
  void TakePlayerEvents();
  void ReturnPlayerEvents();
  void ShowTrack();  // markers, strip, both edits, length, play-section rule
  void ShowPlaySectionRule();
  void Play();
  bool NothingOpen() const;
  std::int64_t SliderTime(int value) const;

  TFFPlayer& player_;
  TSeekDrag drag_{player_};
  TClipTrack track_;
  TSectionPlay section_;
  std::int64_t storedStart_ = 0;
  std::int64_t storedEnd_ = 0;
  bool dragging_ = false;
  int lastCursorX_ = 0;
  // The player's handlers while this window has taken them over.
  TSeekBarControl* seekBar_ = nullptr;
  bool holdsPlayer_ = false;
  TFileOpenEvent savedFileOpen_;
  TPositionEvent savedPosition_;
  TPlayStateEvent savedState_;
};

}  // namespace vm
