#pragma once
// TForm_crop: the crop window. The left box plays the source with a band on it, the right box
// shows the cut-out and the frame size the conversion will write, and the band's edges in
// source pixels are four numbers that also move it.
// The source is shown as the user sees it (turned upright, non-square pixels in their shape);
// the edges count the upright picture's stored pixels, which is what the conversion crops.
// "Detect" proposes the crop of the source's black bars, editable like any other.
// On OK the window writes the rectangle into the entry; Cancel leaves the entry alone.
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTimer>
#include <array>
#include <atomic>
#include <functional>
#include <string>
#include <thread>

#include "common/bitmap.h"
#include "editors/band/band_view.h"
#include "editors/crop/crop_geometry.h"
#include "media/av_probe.h"
#include "media/black_bar_finder.h"

namespace vm {

struct TTree;

class TForm_crop : public QDialog {
  Q_OBJECT
 public:
  // The window's own probe takes its codec libraries from programDir + "LibAV"; `warn`
  // shows the message when they are missing.
  TForm_crop(const std::string& programDir, const std::function<void(const std::string&)>& warn,
             QWidget* parent = nullptr);
  ~TForm_crop() override;

  // The entry edited and the file shown at the next showing.
  void SetEntry(TTree* entry, const std::string& sourceFile);

  // Opening: false when the source has no picture to show (the window then closes at once).
  bool FormActivate();
  void Timer1Timer();
  void Button_DefaultClick();
  void Button_OKClick();
  // Looks for black bars in the entry's section of the source on a thread of its own and then
  // shows the crop of them (the whole picture when there are none).
  void Button_DetectClick();
  bool Detecting() const { return detectThread_.joinable(); }

  // The rectangle in source pixels, as the numbers show it.
  const TCropRect& Edges() const { return edges_; }
  const TCropGeometry& Geometry() const { return geometry_; }
  const TBitmap& Frame() const { return frame_; }

  TBandView* Image32 = nullptr;  // left: the source with the band
  TBandView* Image = nullptr;    // right: the cut-out
  QCheckBox* PREVIEW_CHECK = nullptr;
  QPushButton* Button_Detect = nullptr;
  QLabel* DetectResult = nullptr;       // what the last detection found
  QSpinBox* edit1 = nullptr;            // Left
  QSpinBox* edit2 = nullptr;            // Right
  QSpinBox* edit3 = nullptr;            // Top
  QSpinBox* edit4 = nullptr;            // Bottom
  std::array<QSlider*, 4> TrackBars{};  // beside edit1 .. edit4
  QSpinBox* edit_x = nullptr;
  QSpinBox* edit_y = nullptr;
  QLabel* OutputSize = nullptr;  // the frame the conversion writes with these edges
  QPushButton* Button_Default = nullptr;
  QPushButton* Button_OK = nullptr;
  QPushButton* Button_Cancel = nullptr;
  QTimer* Timer1 = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;
  void done(int result) override;

 private:
  QSpinBox* Edit(TCropEdge edge) const;
  void BuildEdge(TCropEdge edge, const char* caption, const char* name, int x, int y);
  void NumberChanged(TCropEdge edge);
  void BandMoved();
  // The band, the numbers and the cut-out follow edges_.
  void ShowEdges(bool moveBand);
  void ShowNumbers();
  void ShowOutputSize();
  void UpdateCutOut();
  bool DecodeInto(TBitmap& bitmap);
  void DetectEnded();
  // Stops a detection and waits for its thread; nothing it found is shown.
  void StopDetecting();

  TAVProbe probe_;  // CropProbe
  // Detection: the window starts the thread and joins it (when it reports its end, or when
  // the window closes). The finder and the results belong to the thread until it is joined.
  std::thread detectThread_;
  std::atomic<bool> stopDetect_{false};
  TBlackBarFinder barFinder_;
  bool detectOk_ = false;
  TBlackBars detectBars_;
  std::function<void(const std::string&)> warn_;
  bool librariesMissing_ = false;
  TTree* entry_ = nullptr;
  std::string sourceFile_;
  TBitmap frame_;  // the picture in the left box, upright
  TCropGeometry geometry_;
  TCropRect edges_;              // in source pixels: the numbers' truth
  bool settingNumbers_ = false;  // SettingNumbers: the program sets the numbers
  bool movingBand_ = false;      // the program moves the band
  bool busy_ = false;            // Busy: a picture is being decoded and shown
  bool playable_ = false;        // the source has more than one picture to play
};

}  // namespace vm
