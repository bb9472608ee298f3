#pragma once
// TForm_effect: the effect window. It shows a frame of the previewed file with a selection
// band (left) and the same frame with the chosen effects applied to the band's region
// (right), one tab per effect with a slider and a number box, and stores the settings into
// the entry on OK. Cancel leaves the entry as it was.
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <array>
#include <functional>
#include <string>

#include "common/bitmap.h"
#include "core/effects/band_region.h"
#include "core/effects/effect_processor.h"
#include "editors/band/band_view.h"
#include "media/av_probe.h"

namespace vm {

class TForm_effect : public QDialog {
  Q_OBJECT
 public:
  // The window's own probe takes its codec libraries from programDir + "LibAV"; `warn`
  // shows the message when they are missing.
  TForm_effect(TEffectProcessor& effects, const std::string& programDir,
               const std::function<void(const std::string&)>& warn, QWidget* parent = nullptr);
  ~TForm_effect() override;

  // The entry edited at the next showing (CurrentEntry) and the file shown (PreviewFile).
  void SetEntry(TTree* entry) { entry_ = entry; }
  void SetSourceProvider(std::function<std::string()> provider) { provider_ = std::move(provider); }

  // Opening: false when the source gives no picture (the window then closes at once).
  bool FormActivate();
  void RenderPreview();
  void Timer1Timer();
  void Button_OKClick();
  void bsSkinButton6Click();   // "Restore" under the left view: the band over the whole picture
  void bsSkinButton14Click();  // "Default": every slider to 0

  TEffectValues SliderValues() const;
  // The region the band chooses, in source pixels, as the last render computed it.
  const TBandRegion& Region() const { return region_; }
  const TBitmap& Frame() const { return frame_; }
  // The processed picture in the right view.
  const QImage& Processed() const { return processed_; }

  TBandView* Image32 = nullptr;  // left: the source with the band
  QLabel* Image = nullptr;       // right: the processed picture
  QCheckBox* PREVIEW_CHECK = nullptr;
  QPushButton* bsSkinButton6 = nullptr;
  QTabWidget* bsSkinPageControl1 = nullptr;
  std::array<QSlider*, 12> Sliders{};  // in the order of EffectKinds()
  std::array<QSpinBox*, 12> Edits{};
  std::array<QPushButton*, 12> RestoreButtons{};
  QPushButton* bsSkinButton14 = nullptr;
  QPushButton* Button_OK = nullptr;
  QPushButton* button_cancel = nullptr;
  QTimer* Timer1 = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;
  void done(int result) override;

 private:
  void BuildTab(std::size_t index);
  void SliderChanged(std::size_t index, int value);
  bool DecodeInto(TBitmap& bitmap);
  void ShowSource();
  void ComputeRegion();

  TEffectProcessor& effects_;
  TAVProbe probe_;
  bool librariesMissing_ = false;
  TTree* entry_ = nullptr;
  std::function<std::string()> provider_;
  TBitmap frame_;          // the current source frame
  TBitmap regionPicture_;  // the region being processed
  QImage processed_;
  TBandRegion region_;
  QRect band_;          // the band of the last render, in view pixels
  bool guard_ = false;  // a slider is setting its number box
  bool busy_ = false;   // a render is going on
};

}  // namespace vm
