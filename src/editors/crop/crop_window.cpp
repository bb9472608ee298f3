/*
 * A modal crop dialog that shows the entry's source on the left and the kept part on the right.
 * edges_ holds the rectangle in source pixels, and geometry_ maps it to and from the band drawn
 * over the left view. The band, the four number boxes with their sliders, Default and Detect each
 * write edges_ and then call ShowEdges, which pushes it back to every control. The settingNumbers_
 * and movingBand_ flags stop those pushes from re-entering the handlers. Black-bar detection runs
 * on its own std::thread, which is joined when it posts its end or when the dialog closes.
 */
#include "editors/crop/crop_window.h"

#include <QShowEvent>
#include <algorithm>
#include <cstring>

#include "core/catalogue/tree_entry.h"
#include "core/jobs/output_picture.h"
#include "engine/ffmpeg_loader.h"

namespace vm {
namespace {

// The QImage is built over the bitmap's bytes as 24-bit BGR rows with the bitmap's stride, and
// copy() gives it pixels of its own, so it stays valid after the bitmap changes or goes away.
QImage ToImage(const TBitmap& b) {
  return QImage(b.Bits(), b.Width(), b.Height(), b.BytesPerLine(), QImage::Format_BGR888).copy();
}

QPushButton* Button(QWidget* parent, const char* name, const char* caption, const QRect& geometry) {
  auto* button = new QPushButton(caption, parent);
  button->setObjectName(name);
  button->setGeometry(geometry);
  return button;
}

QSpinBox* SizeBox(QWidget* parent, const char* name, const QRect& geometry) {
  auto* box = new QSpinBox(parent);
  box->setObjectName(name);
  box->setGeometry(geometry);
  box->setReadOnly(true);
  box->setButtonSymbols(QAbstractSpinBox::NoButtons);
  // 1 << 20 is 1048576, an upper bound wide enough that any frame dimension fits the read-only
  // size boxes.
  box->setRange(0, 1 << 20);
  return box;
}

// Returns a reference to the one field named by the edge, so NumberChanged can read the corrected
// value of the edge being edited; Bottom falls out of the switch so that every path returns.
int& EdgeOf(TCropRect& r, TCropEdge edge) {
  switch (edge) {
    case TCropEdge::Left:
      return r.Left;
    case TCropEdge::Right:
      return r.Right;
    case TCropEdge::Top:
      return r.Top;
    case TCropEdge::Bottom:
      break;
  }
  return r.Bottom;
}

// TCropRect keeps right and bottom as coordinates, while QRect wants an origin and a size.
QRect ToQRect(const TCropRect& r) {
  return {r.Left, r.Top, r.Width(), r.Height()};
}

}  // namespace

TForm_crop::TForm_crop(const std::string& programDir, const std::function<void(const std::string&)>& warn,
                       QWidget* parent)
    : QDialog(parent), warn_(warn) {
  setObjectName("Form_crop");
  setWindowTitle("Crop");
  setFixedSize(615, 365);
  setModal(true);

  Image32 = new TBandView(this);
  Image32->setObjectName("Image32");
  Image32->setGeometry(7, 8, 280, 209);
  Image = new TBandView(this);
  Image->setObjectName("Image");
  Image->setGeometry(327, 8, 280, 209);
  // The right view shows only the cut-out, so it draws no band.
  Image->SetBandShown(false);
  PREVIEW_CHECK = new QCheckBox("Preview", this);
  PREVIEW_CHECK->setObjectName("PREVIEW_CHECK");
  PREVIEW_CHECK->setGeometry(7, 224, 90, 20);
  PREVIEW_CHECK->setChecked(true);
  Button_Detect = Button(this, "Button_Detect", "Detect", QRect(104, 220, 80, 26));
  Button_Detect->setToolTip("Find the black bars around the picture and crop them");
  DetectResult = new QLabel(this);
  DetectResult->setObjectName("DetectResult");
  DetectResult->setGeometry(190, 224, 130, 20);
  OutputSize = new QLabel(this);
  OutputSize->setObjectName("OutputSize");
  OutputSize->setGeometry(327, 224, 280, 20);

  BuildEdge(TCropEdge::Left, "Left:", "edit1", 7, 252);
  BuildEdge(TCropEdge::Right, "Right:", "edit2", 7, 286);
  BuildEdge(TCropEdge::Top, "Top:", "edit3", 327, 252);
  BuildEdge(TCropEdge::Bottom, "Bottom:", "edit4", 327, 286);

  auto* sizeLabel = new QLabel("Cropped area size:", this);
  sizeLabel->setGeometry(7, 330, 120, 24);
  edit_x = SizeBox(this, "edit_x", QRect(130, 330, 64, 24));
  auto* times = new QLabel("X", this);
  times->setAlignment(Qt::AlignCenter);
  times->setGeometry(196, 330, 16, 24);
  edit_y = SizeBox(this, "edit_y", QRect(214, 330, 64, 24));

  Button_Default = Button(this, "Button_Default", "Default", QRect(327, 328, 80, 28));
  Button_OK = Button(this, "Button_OK", "OK", QRect(431, 328, 84, 28));
  Button_Cancel = Button(this, "Button_Cancel", "Cancel", QRect(523, 328, 84, 28));
  // Enter confirms a typed edge; it does not close the window.
  for (QPushButton* b : {Button_Detect, Button_Default, Button_OK, Button_Cancel}) b->setAutoDefault(false);
  Timer1 = new QTimer(this);
  Timer1->setObjectName("Timer1");
  // At 50 ms the timer fires up to 20 times a second, and each tick decodes two pictures.
  Timer1->setInterval(50);

  // A band dragged by the user becomes new edges through BandMoved.
  connect(Image32, &TBandView::BandChanged, this, [this] { BandMoved(); });
  connect(PREVIEW_CHECK, &QCheckBox::toggled, this, [this](bool on) {
    // The timer runs only for a source with more pictures and a loaded frame, so ticking the box
    // for a still picture starts nothing.
    if (on && playable_ && !frame_.Empty())
      Timer1->start();
    else
      Timer1->stop();
  });
  connect(Button_Default, &QPushButton::clicked, this, [this] { Button_DefaultClick(); });
  connect(Button_Detect, &QPushButton::clicked, this, [this] { Button_DetectClick(); });
  connect(Button_OK, &QPushButton::clicked, this, [this] { Button_OKClick(); });
  connect(Button_Cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });

  std::string error;
  // If the probe libraries are neither loaded already nor loadable from programDir + "LibAV", the
  // flag makes every FormActivate fail, so the dialog closes right after it is shown.
  if (!TFFmpegLoader::Instance().Loaded(kProbeLibs) && !LoadAVLib(kProbeLibs, programDir + "LibAV", error)) {
    librariesMissing_ = true;
    if (warn) warn("Can not find required files, please reinstall!");
  }
}

TForm_crop::~TForm_crop() {
  // The detection thread must be joined before its std::thread member is destroyed, because
  // destroying a joinable thread calls std::terminate.
  StopDetecting();
}

void TForm_crop::BuildEdge(TCropEdge edge, const char* caption, const char* name, int x, int y) {
  auto* label = new QLabel(caption, this);
  label->setGeometry(x, y, 50, 24);
  auto* edit = new QSpinBox(this);
  edit->setObjectName(name);
  // FormActivate later raises the maximum to the frame's width or height.
  edit->setRange(0, 100);
  edit->setSingleStep(1);
  // A typed number counts when it is complete (Enter or leaving the box), not at each digit:
  // the first digit of "420" would otherwise be corrected against the opposite edge.
  edit->setKeyboardTracking(false);
  edit->setGeometry(x + 52, y, 70, 24);
  auto* track = new QSlider(Qt::Horizontal, this);
  track->setObjectName(QString(name) + "_track");
  track->setRange(0, 100);
  track->setSingleStep(1);
  track->setPageStep(10);
  track->setGeometry(x + 130, y + 2, 150, 20);
  // FormActivate gives TrackBars[0] and [1] the width and [2] and [3] the height, so it relies on
  // Left and Right casting to 0 and 1.
  const auto index = static_cast<std::size_t>(edge);
  TrackBars[index] = track;
  switch (edge) {
    case TCropEdge::Left:
      edit1 = edit;
      break;
    case TCropEdge::Right:
      edit2 = edit;
      break;
    case TCropEdge::Top:
      edit3 = edit;
      break;
    case TCropEdge::Bottom:
      edit4 = edit;
      break;
  }
  // The track bar and the number box are one control: either moves the other.
  connect(track, &QSlider::valueChanged, edit, &QSpinBox::setValue);
  // Every change, whether typed, dragged or set by the program, reaches NumberChanged, which
  // returns at once while settingNumbers_ is set.
  connect(edit, &QSpinBox::valueChanged, this, [this, edge, track](int value) {
    track->setValue(value);
    NumberChanged(edge);
  });
}

QSpinBox* TForm_crop::Edit(TCropEdge edge) const {
  switch (edge) {
    case TCropEdge::Left:
      return edit1;
    case TCropEdge::Right:
      return edit2;
    case TCropEdge::Top:
      return edit3;
    case TCropEdge::Bottom:
      break;
  }
  return edit4;
}

void TForm_crop::SetEntry(TTree* entry, const std::string& sourceFile) {
  entry_ = entry;
  sourceFile_ = sourceFile;
}

void TForm_crop::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Spontaneous show events come from the window system, for example when the window is restored;
  // only the program's own show reloads the source.
  if (event->spontaneous()) return;
  // The reject is queued with a zero timeout so that it runs after showEvent has finished.
  if (!FormActivate()) QTimer::singleShot(0, this, [this] { reject(); });
}

bool TForm_crop::DecodeInto(TBitmap& bitmap) {
  // Fails on a decode error, when no bitmap is produced, or when the bitmap is empty.
  return probe_.DecodeNextFrame() && probe_.GetBitmap(bitmap) && !bitmap.Empty();
}

bool TForm_crop::FormActivate() {
  // The detection thread and the timer both use the probe or frame_, so they are stopped before
  // either is reset.
  StopDetecting();
  Timer1->stop();
  frame_ = TBitmap();
  probe_.Close();
  if (librariesMissing_ || !entry_ || sourceFile_.empty()) return false;
  if (!probe_.Open(sourceFile_) || probe_.VideoStreamCount() <= 0) return false;
  if (!DecodeInto(frame_)) {
    frame_ = TBitmap();
    return false;
  }
  // The preview shows every second picture; a source of one picture is cropped as a still.
  playable_ = probe_.DecodeNextFrame();
  // The picture as the user sees it: the probe turns it upright, the views give its pixels
  // their shape.
  TVideoStreamInfo video;
  probe_.GetVideoStreamInfo(probe_.DecodeStream(), video);
  const double pixelAspect = video.SampleAspect > 0 ? video.SampleAspect : 0;
  // Any BandChanged raised while the picture is set is ignored by BandMoved, because geometry_
  // still describes the previous picture until the next lines rebuild it.
  movingBand_ = true;
  Image32->SetPixelAspect(pixelAspect);
  Image->SetPixelAspect(pixelAspect);
  Image32->SetPicture(ToImage(frame_));
  movingBand_ = false;
  // PictureRect is read after SetPicture so that it places the new picture. The geometry pairs
  // that rectangle (left, top, right, bottom in view pixels) with the frame's pixel size.
  const QRect p = Image32->PictureRect();
  geometry_ =
      TCropGeometry({p.x(), p.y(), p.x() + p.width(), p.y() + p.height()}, frame_.Width(), frame_.Height());

  // Lowering a maximum can clamp a value and emit valueChanged; the flag stops NumberChanged from
  // acting on those old edges.
  settingNumbers_ = true;
  for (QSpinBox* edit : {edit1, edit2}) edit->setMaximum(frame_.Width());
  for (QSpinBox* edit : {edit3, edit4}) edit->setMaximum(frame_.Height());
  TrackBars[0]->setMaximum(frame_.Width());
  TrackBars[1]->setMaximum(frame_.Width());
  TrackBars[2]->setMaximum(frame_.Height());
  TrackBars[3]->setMaximum(frame_.Height());
  settingNumbers_ = false;

  const TTree& e = *entry_;
  // Equal left and right, or equal top and bottom, mean that no rectangle was stored, and the
  // whole frame is used instead.
  const bool stored = e.EdgeLeft != e.EdgeRight && e.EdgeTop != e.EdgeBottom;
  DetectResult->clear();
  edges_ =
      stored ? geometry_.Kept({e.EdgeLeft, e.EdgeTop, e.EdgeRight, e.EdgeBottom}) : geometry_.WholeFrame();
  ShowEdges(true);
  if (PREVIEW_CHECK->isChecked() && playable_) Timer1->start();
  return true;
}

void TForm_crop::ShowNumbers() {
  // Without the flag, each setValue would run NumberChanged with a half-updated set of numbers,
  // and the sliders that follow would do the same.
  settingNumbers_ = true;
  edit1->setValue(edges_.Left);
  edit2->setValue(edges_.Right);
  edit3->setValue(edges_.Top);
  edit4->setValue(edges_.Bottom);
  edit_x->setValue(edges_.Width());
  edit_y->setValue(edges_.Height());
  settingNumbers_ = false;
  ShowOutputSize();
}

void TForm_crop::ShowOutputSize() {
  int width = 0, height = 0;
  bool known = false;
  // A copy of the entry with the current edges lets OutputFrameSize compute what the conversion
  // would write, without touching the entry before OK.
  if (entry_) {
    // The profile's size is a box the kept picture is fitted into: the frame follows the edges.
    TTree e = *entry_;
    e.CropOn = true;
    e.EdgeLeft = edges_.Left;
    e.EdgeRight = edges_.Right;
    e.EdgeTop = edges_.Top;
    e.EdgeBottom = edges_.Bottom;
    known = OutputFrameSize(e, width, height);
  }
  // The label is left empty when there is no entry or the size cannot be worked out.
  OutputSize->setText(known ? QString("Output size: %1 x %2").arg(width).arg(height) : QString());
}

void TForm_crop::ShowEdges(bool moveBand) {
  // BandMoved passes false because the band is already where the user put it; redrawing it from
  // the edges could shift it by a window pixel.
  if (moveBand) {
    movingBand_ = true;
    Image32->SetBand(ToQRect(geometry_.BandOfEdges(edges_)));
    movingBand_ = false;
  }
  ShowNumbers();
  UpdateCutOut();
}

void TForm_crop::BandMoved() {
  // Ignored while the program itself moves the band, and before any picture has built a geometry.
  if (movingBand_ || !geometry_.Valid()) return;
  const QRect b = Image32->Band();
  edges_ = geometry_.EdgesOfBand({b.x(), b.y(), b.x() + b.width(), b.y() + b.height()});
  ShowEdges(false);
}

void TForm_crop::NumberChanged(TCropEdge edge) {
  if (settingNumbers_ || !geometry_.Valid()) return;
  // TCropRect takes the edges in the order left, top, right, bottom, so the boxes are read as
  // edit1, edit3, edit2, edit4.
  const TCropRect numbers{edit1->value(), edit3->value(), edit2->value(), edit4->value()};
  TCropRect corrected = CorrectedEdges(numbers, edge);
  QSpinBox* edit = Edit(edge);
  // Only the edited edge takes its corrected value, kept within its box's range.
  const int value = std::clamp(EdgeOf(corrected, edge), edit->minimum(), edit->maximum());
  if (value != edit->value()) {
    edit->setValue(value);  // runs this handler again with the corrected number
    return;
  }
  // The stored rectangle comes from the numbers as they stand; by this point the edited edge
  // already holds its corrected value.
  edges_ = geometry_.Kept(numbers);
  // The numbers are the rectangle; the band only shows it, as near as window pixels allow.
  ShowEdges(true);
}

void TForm_crop::UpdateCutOut() {
  // There is nothing to cut without a frame or with an empty rectangle.
  if (frame_.Empty() || edges_.Width() <= 0 || edges_.Height() <= 0) return;
  const TCropRect& e = edges_;
  TBitmap cut(e.Width(), e.Height());
  // Three bytes per BGR pixel: with Left 16 and Width 608, each copied row starts 48 bytes into
  // the source row and is 1824 bytes long.
  const auto rowBytes = static_cast<std::size_t>(e.Width()) * 3;
  for (int y = 0; y < e.Height(); ++y)
    std::memcpy(cut.ScanLine(y), frame_.ScanLine(e.Top + y) + static_cast<std::size_t>(e.Left) * 3, rowBytes);
  Image->SetPicture(ToImage(cut));
}

void TForm_crop::Timer1Timer() {
  // busy_ prevents a second tick from starting while one is still decoding and drawing.
  if (busy_ || frame_.Empty()) return;
  busy_ = true;
  TBitmap next;
  // The second decode skips a picture, so the preview advances two pictures per tick.
  if (DecodeInto(next) && probe_.DecodeNextFrame()) {
    // A picture of another size (a stream that changes size) is not shown: the rectangle
    // belongs to the first one's.
    if (next.Width() == frame_.Width() && next.Height() == frame_.Height()) {
      frame_ = std::move(next);
      Image32->SetPicture(ToImage(frame_));
      UpdateCutOut();
    }
  } else {
    // The end: the source plays again from its start at the next ticks. A file that cannot
    // be sought or decoded again stays on its last picture.
    for (int restarts = 0; restarts < 2; ++restarts) {
      if (probe_.DecodeNextFrame()) break;
      if (!probe_.EndOfStream() || !probe_.Seek(0, 0)) break;
    }
  }
  busy_ = false;
}

void TForm_crop::Button_DefaultClick() {
  edges_ = geometry_.WholeFrame();
  ShowEdges(true);
}

void TForm_crop::Button_DetectClick() {
  // Repeated clicks are ignored while a detection thread exists.
  if (!entry_ || !geometry_.Valid() || Detecting()) return;
  Button_Detect->setEnabled(false);
  DetectResult->setText("Detecting...");
  setCursor(Qt::BusyCursor);
  const TTree& e = *entry_;
  // When no clip is set, both bounds are passed as 0.
  const std::int64_t start = e.ClipOn ? e.ClipStart : 0;
  const std::int64_t end = e.ClipOn ? e.ClipEnd : 0;
  // The stop flag is reset before the thread starts, because StopDetecting leaves it set.
  stopDetect_ = false;
  // The thread takes its own copy of the file name. It writes detectOk_ and detectBars_, which the
  // dialog reads only after joining it.
  detectThread_ = std::thread([this, file = sourceFile_, start, end] {
    detectOk_ = barFinder_.Find(file, start, end, detectBars_, &stopDetect_);
    // A queued call runs DetectEnded on the dialog's thread, where the widgets may be touched.
    QMetaObject::invokeMethod(
        this, [this] { DetectEnded(); }, Qt::QueuedConnection);
  });
}

void TForm_crop::DetectEnded() {
  // If StopDetecting has already joined the thread, this posted call arrives with nothing joinable
  // and does nothing.
  if (!Detecting()) return;  // stopped meanwhile
  // The thread has already returned from Find and only posted this call, so the join waits at most
  // a moment.
  detectThread_.join();
  unsetCursor();
  Button_Detect->setEnabled(true);
  if (!detectOk_) {
    DetectResult->setText("Not detected");
    if (warn_) warn_(barFinder_.LastError());
    return;
  }
  DetectResult->setText(detectBars_.Found ? "Black bars found" : "No black bars");
  const TPictureArea& p = detectBars_.Picture;
  edges_ = detectBars_.Found ? geometry_.Kept({p.Left, p.Top, p.Right, p.Bottom}) : geometry_.WholeFrame();
  ShowEdges(true);
}

void TForm_crop::StopDetecting() {
  if (!Detecting()) return;
  // The flag and Abort are set before the join so the finder can end early; otherwise join would
  // wait for the whole search.
  stopDetect_ = true;
  barFinder_.Abort();
  detectThread_.join();
  unsetCursor();
  Button_Detect->setEnabled(true);
  DetectResult->clear();
}

void TForm_crop::Button_OKClick() {
  Timer1->stop();
  if (entry_) {
    TTree& e = *entry_;
    // The edges are written both as Crop* and as Edge* fields. FormActivate reads the Edge* ones
    // back at the next opening, and the band is stored in view pixels.
    e.CropScaleX = geometry_.ScaleX();
    e.CropScaleY = geometry_.ScaleY();
    e.CropLeft = e.EdgeLeft = edges_.Left;
    e.CropRight = e.EdgeRight = edges_.Right;
    e.CropTop = e.EdgeTop = edges_.Top;
    e.CropBottom = e.EdgeBottom = edges_.Bottom;
    const QRect b = Image32->Band();
    e.CropBandLeft = b.x();
    e.CropBandTop = b.y();
    e.CropBandRight = b.x() + b.width();
    e.CropBandBottom = b.y() + b.height();
  }
  accept();
}

void TForm_crop::done(int result) {
  // accept and reject both end here, so detection and the timer stop before the probe they use is
  // closed.
  StopDetecting();
  Timer1->stop();
  probe_.Close();
  QDialog::done(result);
}

}  // namespace vm
