#pragma once
// TPreviewPanel: the main window's preview. It drives the player from the play, pause,
// stop and snapshot buttons, the position slider and the sound controls, and shows what
// the player reports. The window keeps the controls; this class keeps their handlers.
#include <QFrame>
#include <QLabel>
#include <QObject>
#include <QSlider>
#include <functional>
#include <string>

#include "app/player/snapshot_notice.h"
#include "core/list/workspace_state.h"
#include "media/player/ff_player.h"
#include "service/glim_button.h"
#include "service/glim_image.h"
#include "service/player_view.h"
#include "service/seek_bar_control.h"
#include "service/seek_drag.h"

namespace vm {

struct TPreviewControls {
  QFrame* Panel1 = nullptr;
  TGlimButton* GlimButton_play = nullptr;
  TGlimButton* GlimButton_pause = nullptr;
  TGlimButton* GlimButton_stop = nullptr;
  TGlimButton* GlimButton_shot = nullptr;
  TGlimButton* GlimButton_open = nullptr;
  QSlider* bsSkinSlider2 = nullptr;
  QFrame* PLAY_BAR = nullptr;
  QLabel* Label8 = nullptr;
  QLabel* Label7 = nullptr;
  TGlimImage* SOUND_ON = nullptr;
  TGlimImage* SOUND_OFF = nullptr;
  QSlider* SOUND_VOL = nullptr;
};

// The preferences' snapshot settings, read at each snapshot.
struct TSnapshotSettings {
  std::function<std::string()> Folder;
  std::function<int()> Format;  // 0 JPEG .. 5 PNG
  std::function<int()> Count;
  std::function<void(int)> SetCount;  // stores it
};

class TPreviewPanel : public QObject {
  Q_OBJECT
 public:
  static constexpr int kSliderMax = 270;

  TPreviewPanel(TPreviewControls controls, TWorkspaceState& workspace, TFFPlayer& player,
                TSnapshotSettings snapshots, std::function<void(const std::string&)> warn, QObject* parent);
  ~TPreviewPanel() override;

  TPlayerView* View() const { return view_; }
  TSnapshotNotice* Notice() const { return notice_; }

  void GlimButton_playClick();
  void GlimButton_pauseClick();
  void GlimButton_stopClick();
  void GlimButton_shotClick();
  void GlimButton_openClick();
  void bsSkinSlider2Down();
  void bsSkinSlider2Change(int value);
  void bsSkinSlider2MouseUp();
  void SOUND_ONClick();
  void SOUND_OFFClick();
  void SOUND_VOLChange(int value);
  void FFPlayerFileOpen(std::int64_t duration);
  void FFPlayerPosition(std::int64_t pts);
  void FFPlayerState(TPlayState state);

  // The list's selection: a new file to preview, nothing selected, entries removed.
  void PreviewFileChanged(const QString& durationText);
  void PreviewCleared();
  void EntriesRemoved();

 private:
  void SetButtons(bool play, bool pause, bool stop, bool shot);
  bool NothingOpen() const;
  std::int64_t SliderTime(int value) const;

  TPreviewControls c_;
  TWorkspaceState& workspace_;
  TFFPlayer& player_;
  TSeekDrag drag_{player_};
  TSnapshotSettings snapshots_;
  std::function<void(const std::string&)> warn_;
  TPlayerView* view_ = nullptr;
  TSeekBarControl* seekBar_ = nullptr;
  TSnapshotNotice* notice_ = nullptr;
};

}  // namespace vm
