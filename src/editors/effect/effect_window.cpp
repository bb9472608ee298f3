/*
 * A modal effect dialog: the left view shows the source with a band, and the right label shows the
 * same frame with the effects applied inside the band. Each slider change or band move re-renders.
 * The band becomes a source region through RegionFromBand, and that region is copied out, run
 * through TEffectProcessor with every slider's value, copied back, and scaled into the right view.
 * A timer plays the source, and OK stores the region, the band and the slider values in the entry.
 */
#include "editors/effect/effect_window.h"

#include <QCoreApplication>
#include <QPixmap>
#include <QShowEvent>
#include <algorithm>
#include <cstring>

#include "engine/ffmpeg_loader.h"

namespace vm {
namespace {

// Object names of one tab's slider, number box and restore button.
struct TControlNames {
  const char* Slider;
  const char* Edit;
  const char* Restore;
};

// In the order of EffectKinds().
constexpr TControlNames kNames[12] = {
    {"bsSkinSlider1", "Edit1", "bsSkinButton1"},    {"bsSkinSlider3", "Edit3", "bsSkinButton3"},
    {"bsSkinSlider4", "Edit4", "bsSkinButton4"},    {"bsSkinSlider2", "Edit2", "bsSkinButton2"},
    {"bsSkinSlider5", "Edit5", "bsSkinButton5"},    {"bsSkinSlider6", "edit6", "bsSkinButton7"},
    {"bsSkinSlider7", "edit7", "bsSkinButton8"},    {"bsSkinSlider8", "edit8", "bsSkinButton9"},
    {"bsSkinSlider9", "edit9", "bsSkinButton10"},   {"bsSkinSlider10", "edit10", "bsSkinButton11"},
    {"bsSkinSlider11", "edit11", "bsSkinButton12"}, {"bsSkinSlider12", "edit12", "bsSkinButton13"},
};

// Index in EffectKinds() of the effect whose slider also resets the processor's lines.
constexpr std::size_t kOldFilm = 8;

QImage ToImage(const TBitmap& b) {
  return QImage(b.Bits(), b.Width(), b.Height(), b.BytesPerLine(), QImage::Format_BGR888).copy();
}

QPushButton* Button(QWidget* parent, const char* name, const char* caption, const QRect& geometry) {
  auto* button = new QPushButton(caption, parent);
  button->setObjectName(name);
  button->setGeometry(geometry);
  return button;
}

}  // namespace

TForm_effect::TForm_effect(TEffectProcessor& effects, const std::string& programDir,
                           const std::function<void(const std::string&)>& warn, QWidget* parent)
    : QDialog(parent), effects_(effects) {
  setObjectName("Form_effect");
  setWindowTitle("Effect");
  setFixedSize(615, 375);
  setModal(true);

  Image32 = new TBandView(this);
  Image32->setObjectName("Image32");
  Image32->setGeometry(10, 10, 280, 209);
  Image = new QLabel(this);
  Image->setObjectName("Image");
  Image->setGeometry(325, 10, 280, 209);
  Image->setAlignment(Qt::AlignCenter);
  Image->setStyleSheet("background: black;");
  bsSkinButton6 = Button(this, "bsSkinButton6", "Restore", QRect(10, 225, 70, 24));
  PREVIEW_CHECK = new QCheckBox("Preview", this);
  PREVIEW_CHECK->setObjectName("PREVIEW_CHECK");
  PREVIEW_CHECK->setGeometry(92, 227, 90, 20);
  PREVIEW_CHECK->setChecked(true);

  bsSkinPageControl1 = new QTabWidget(this);
  bsSkinPageControl1->setObjectName("bsSkinPageControl1");
  bsSkinPageControl1->setGeometry(10, 256, 595, 74);
  // kNames and the Sliders, Edits and RestoreButtons arrays hold 12 entries each, so EffectKinds()
  // must have no more than 12.
  for (std::size_t i = 0; i < EffectKinds().size(); ++i) BuildTab(i);

  bsSkinButton14 = Button(this, "bsSkinButton14", "Default", QRect(10, 338, 80, 28));
  Button_OK = Button(this, "Button_OK", "OK", QRect(431, 338, 84, 28));
  Button_OK->setDefault(true);
  button_cancel = Button(this, "button_cancel", "Cancel", QRect(521, 338, 84, 28));
  Timer1 = new QTimer(this);
  Timer1->setObjectName("Timer1");
  Timer1->setInterval(50);

  // While the timer runs, the next tick renders with the new band, so only a paused preview
  // renders here.
  connect(Image32, &TBandView::BandChanged, this, [this] {
    if (!Timer1->isActive()) RenderPreview();
  });
  connect(bsSkinButton6, &QPushButton::clicked, this, [this] { bsSkinButton6Click(); });
  connect(PREVIEW_CHECK, &QCheckBox::toggled, this,
          [this](bool on) { on ? Timer1->start() : Timer1->stop(); });
  connect(bsSkinButton14, &QPushButton::clicked, this, [this] { bsSkinButton14Click(); });
  connect(Button_OK, &QPushButton::clicked, this, [this] { Button_OKClick(); });
  connect(button_cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });

  std::string error;
  if (!TFFmpegLoader::Instance().Loaded(kProbeLibs) && !LoadAVLib(kProbeLibs, programDir + "LibAV", error)) {
    librariesMissing_ = true;
    if (warn) warn("Can not find required files, please reinstall!");
  }
}

TForm_effect::~TForm_effect() = default;

void TForm_effect::BuildTab(std::size_t i) {
  const TEffectKind& kind = EffectKinds()[i];
  auto* page = new QWidget;
  auto* label = new QLabel(QString(kind.Caption) + QChar(0xFF1A), page);
  label->setGeometry(10, 12, 90, 20);
  QSpinBox* edit = Edits[i] = new QSpinBox(page);
  edit->setObjectName(kNames[i].Edit);
  // The box allows -255 to 255 whatever the effect's range, and the slider clamps what is typed
  // into it.
  edit->setRange(-255, 255);
  edit->setValue(0);
  edit->setGeometry(100, 9, 64, 24);
  QSlider* slider = Sliders[i] = new QSlider(Qt::Horizontal, page);
  slider->setObjectName(kNames[i].Slider);
  slider->setRange(kind.Min, kind.Max);
  slider->setSingleStep(1);
  slider->setPageStep(1);
  slider->setGeometry(176, 11, 320, 20);
  QPushButton* restore = RestoreButtons[i] =
      Button(page, kNames[i].Restore, "Restore", QRect(506, 8, 70, 26));
  bsSkinPageControl1->addTab(page, kind.Caption);

  connect(slider, &QSlider::valueChanged, this, [this, i](int v) { SliderChanged(i, v); });
  connect(edit, &QSpinBox::valueChanged, this, [this, i](int v) {
    if (!guard_) Sliders[i]->setValue(v);  // the slider keeps it within its range
  });
  // Setting the slider to 0 also updates the box and re-renders, through SliderChanged.
  connect(restore, &QPushButton::clicked, this, [this, i] { Sliders[i]->setValue(0); });
}

void TForm_effect::SliderChanged(std::size_t i, int value) {
  // guard_ stops the box's valueChanged from setting the slider again.
  guard_ = true;
  Edits[i]->setValue(value);
  guard_ = false;
  // The band width passed here is in view pixels.
  if (i == kOldFilm) effects_.ResetLines(value, Image32->Band().width());
  RenderPreview();
}

TEffectValues TForm_effect::SliderValues() const {
  TEffectValues values;
  // Each kind holds a pointer to a TEffectValues member, so the sliders fill the values in
  // EffectKinds() order.
  for (std::size_t i = 0; i < EffectKinds().size(); ++i) values.*EffectKinds()[i].Value = Sliders[i]->value();
  return values;
}

void TForm_effect::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (event->spontaneous()) return;
  if (!FormActivate()) QTimer::singleShot(0, this, [this] { reject(); });
}

bool TForm_effect::DecodeInto(TBitmap& bitmap) {
  return probe_.DecodeNextFrame() && probe_.GetBitmap(bitmap) && !bitmap.Empty();
}

void TForm_effect::ShowSource() {
  Image32->SetPicture(ToImage(frame_));
}

bool TForm_effect::FormActivate() {
  Timer1->stop();
  if (librariesMissing_ || !entry_) return false;
  probe_.Close();
  // Without a provider the source is empty and the opening fails.
  const std::string source = provider_ ? provider_() : std::string();
  if (source.empty() || !probe_.Open(source) || probe_.StreamCount() == 0) return false;
  // Two pictures are required; the second is decoded and skipped, as on each timer tick.
  if (!DecodeInto(frame_) || !probe_.DecodeNextFrame()) return false;
  ShowSource();
  // Until the first render, the right view shows the frame unprocessed.
  processed_ = ToImage(frame_);
  Image->setPixmap(
      QPixmap::fromImage(processed_).scaled(Image->size(), Qt::KeepAspectRatio, Qt::FastTransformation));
  if (effects_.Overlay()) effects_.Overlay()->Rewind();
  const TTree& e = *entry_;
  // An empty stored region, in either direction, puts the band over the whole picture; otherwise
  // the band stored in view pixels is restored.
  if (e.EffectLeft == e.EffectRight || e.EffectTop == e.EffectBottom)
    Image32->SetBandToPicture();
  else
    Image32->SetBand(QRect(e.BandLeft, e.BandTop, e.BandRight - e.BandLeft, e.BandBottom - e.BandTop));
  // Each slider that changes value runs SliderChanged, which renders once per change.
  for (std::size_t i = 0; i < EffectKinds().size(); ++i) Sliders[i]->setValue(e.*EffectKinds()[i].Field);
  if (PREVIEW_CHECK->isChecked()) {
    Timer1->start();
  } else {
    Timer1->stop();
    RenderPreview();
  }
  return true;
}

void TForm_effect::ComputeRegion() {
  // band_ is kept so that OK stores the band this region came from.
  band_ = Image32->Band();
  const QRect p = Image32->PictureRect();
  region_ =
      RegionFromBand({band_.x(), band_.y(), band_.x() + band_.width(), band_.y() + band_.height()},
                     {p.x(), p.y(), p.x() + p.width(), p.y() + p.height()}, frame_.Width(), frame_.Height());
}

void TForm_effect::RenderPreview() {
  if (frame_.Empty() || busy_) return;
  busy_ = true;
  TBitmap work = frame_;
  ComputeRegion();
  // At least one pixel, inside the frame.
  TEffectRect r = region_.Region;
  // With a 640-wide frame and a region left of 700, Left becomes 639 and Right is clamped to 640,
  // leaving one pixel.
  r.Left = std::clamp(r.Left, 0, work.Width() - 1);
  r.Top = std::clamp(r.Top, 0, work.Height() - 1);
  r.Right = std::clamp(r.Right, r.Left + 1, work.Width());
  r.Bottom = std::clamp(r.Bottom, r.Top + 1, work.Height());
  // The region buffer is resized only when the region's size changes.
  if (regionPicture_.Width() != r.Width() || regionPicture_.Height() != r.Height())
    regionPicture_.SetSize(r.Width(), r.Height());
  const auto rowBytes = static_cast<std::size_t>(r.Width()) * 3;
  for (int y = 0; y < r.Height(); ++y)
    std::memcpy(regionPicture_.ScanLine(y), work.ScanLine(r.Top + y) + r.Left * 3, rowBytes);
  // All slider values are applied, to the region only.
  effects_.ProcessRegion(regionPicture_, SliderValues());
  for (int y = 0; y < r.Height(); ++y)
    std::memcpy(work.ScanLine(r.Top + y) + r.Left * 3, regionPicture_.ScanLine(y), rowBytes);
  processed_ = ToImage(work);
  Image->setPixmap(
      QPixmap::fromImage(processed_).scaled(Image->size(), Qt::KeepAspectRatio, Qt::FastTransformation));
  busy_ = false;
}

void TForm_effect::Timer1Timer() {
  // No render or decode is started while one is still running.
  if (busy_) return;
  TBitmap next;
  if (DecodeInto(next) && probe_.DecodeNextFrame()) {
    frame_ = std::move(next);
    ShowSource();
    RenderPreview();
    return;
  }
  // The end: the source plays again from its start; this frame is not shown.
  for (int restarts = 0; restarts < 2; ++restarts) {
    if (probe_.DecodeNextFrame()) return;
    if (!probe_.EndOfStream() || !probe_.Seek(0, 0)) return;
  }
}

void TForm_effect::bsSkinButton6Click() {
  Image32->SetBandToPicture();
  RenderPreview();
}

void TForm_effect::bsSkinButton14Click() {
  // Each slider that changes runs SliderChanged, which updates its box and re-renders.
  for (QSlider* slider : Sliders) slider->setValue(0);
}

void TForm_effect::Button_OKClick() {
  Timer1->stop();
  if (entry_) {
    ComputeRegion();  // the band as it is now, also between two preview ticks
    TTree& e = *entry_;
    e.EffectScaleX = region_.ScaleX;
    e.EffectScaleY = region_.ScaleY;
    e.EffectLeft = region_.Region.Left;
    e.EffectTop = region_.Region.Top;
    e.EffectRight = region_.Region.Right;
    e.EffectBottom = region_.Region.Bottom;
    e.EffectWholeFrame = region_.WholeFrame;
    e.BandLeft = band_.x();
    e.BandTop = band_.y();
    e.BandRight = band_.x() + band_.width();
    e.BandBottom = band_.y() + band_.height();
    // The slider values are written into the entry's effect fields by StoreEffectValues.
    StoreEffectValues(SliderValues(), e);
  }
  accept();
}

void TForm_effect::done(int result) {
  Timer1->stop();
  // Both OK and Cancel end here; the overlay and the probe are closed after the timer stops.
  if (effects_.Overlay()) effects_.Overlay()->Close();
  probe_.Close();
  QDialog::done(result);
}

}  // namespace vm
