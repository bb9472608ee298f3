/*
 * Builds the clip dialog's widgets and keeps them in step with the shared player and with a
 * TClipTrack that holds the chosen section. On a show the program asks for, FormActivate stops the
 * player, takes over its file-open, position and state handlers, clears the track and opens
 * SourceFile; a stored section is then loaded onto the track. Position reports move the seek bar,
 * enable the set-here buttons and, through TSectionPlay, pause play-section at the end marker.
 * Each change of the section goes through the track and then ShowTrack, which redraws markers,
 * strip, edits and length from it.
 */
#include "editors/clip/clip_window.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QShowEvent>
#include <QTimer>
#include <cmath>

#include "common/text_format.h"
#include "service/form_widgets.h"
#include "service/glim_pictures.h"
#include "service/player_view.h"
#include "service/seek_bar_control.h"

namespace vm {

namespace {

// Two pixels above the 5-pixel strip at kTrackTop, so each 13-pixel marker stands over the strip's
// line.
constexpr int kMarkerTop = TForm_clip::kTrackTop - 2;

// The section buttons: a button picture with a bracket at one side or both.
QImage BracketStrip(TGlimSign sign, int w, int h, bool left, bool right) {
  QImage strip = GlimStrip(sign, w, h);
  QPainter painter(&strip);
  QFont font = painter.font();
  font.setBold(true);
  font.setPixelSize(h / 2);
  painter.setFont(font);
  painter.setPen(Qt::white);
  // One pass per w-pixel frame of the strip, so every frame of the button picture gets its
  // brackets, inset three pixels from the frame's sides.
  for (int frame = 0; frame < strip.width() / w; ++frame) {
    const QRect r(frame * w + 3, 0, w - 6, h);
    if (left) painter.drawText(r, Qt::AlignLeft | Qt::AlignVCenter, "[");
    if (right) painter.drawText(r, Qt::AlignRight | Qt::AlignVCenter, "]");
  }
  return strip;
}

TGlimButton* ImageButton(QWidget* parent, const char* name, const QImage& strip, int x, int y,
                         const char* tip) {
  auto* button = new TGlimButton(parent);
  button->setObjectName(name);
  button->SetPicture(strip);
  button->move(x, y);
  button->setToolTip(tip);
  return button;
}

QString TimeText(std::int64_t us) {
  return QString::fromStdString(FormatTime(us));
}

}  // namespace

TClipMarker::TClipMarker(bool start, QWidget* parent) : QWidget(parent), start_(start) {
  setFixedSize(9, 13);
  setCursor(Qt::SizeHorCursor);
  setToolTip(start ? "Start" : "End");
}

void TClipMarker::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QColor(40, 50, 90));
  painter.setBrush(start_ ? QColor(90, 190, 90) : QColor(210, 80, 70));
  // A flag whose staff stands on the marker's inner side, where the strip begins or ends.
  const int staff = start_ ? width() - 3 : 2;
  // The start flag points left and the end flag right, each away from the strip between them.
  const QPolygon flag = start_ ? QPolygon({{staff, 0}, {staff, 8}, {0, 4}})
                               : QPolygon({{staff, 0}, {staff, 8}, {width() - 1, 4}});
  painter.drawPolygon(flag);
  painter.drawLine(staff, 0, staff, height() - 1);
}

void TClipMarker::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  held_ = true;
  // Screen x rather than widget x: the marker moves under the cursor during a drag, so only screen
  // positions give steady differences.
  if (OnDown) OnDown(int(event->globalPosition().x()));
}

void TClipMarker::mouseMoveEvent(QMouseEvent* event) {
  if (held_ && OnMove) OnMove(int(event->globalPosition().x()));
}

void TClipMarker::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !held_) return;
  held_ = false;
  if (OnUp) OnUp();
}

TForm_clip::TForm_clip(TFFPlayer& player, QWidget* parent) : QDialog(parent), player_(player) {
  setObjectName("Form_clip");
  setWindowTitle("Clip");
  setFixedSize(440, 567);
  setModal(true);

  display = new QFrame(this);
  display->setObjectName("display");
  display->setGeometry(20, 6, 400, 300);
  display->setAutoFillBackground(true);
  display->setStyleSheet("background: black;");
  View = new TPlayerView(display);
  View->setGeometry(display->rect());

  Label8 = TextLabel(this, "Label8", "00:00:00.000", QRect(22, 310, 84, 18));
  TextLabel(this, "Label9", "/", QRect(106, 310, 10, 18));
  Label7 = TextLabel(this, "Label7", "00:00:00.000", QRect(116, 310, 84, 18));
  SOUND_ON = new TGlimImage(this);
  SOUND_ON->setObjectName("SOUND_ON");
  SOUND_ON->setGeometry(330, 308, 22, 22);
  SOUND_ON->setPixmap(QPixmap::fromImage(GlimStrip(TGlimSign::Speaker, 22, 22).copy(0, 0, 22, 22)));
  SOUND_OFF = new TGlimImage(this);
  SOUND_OFF->setObjectName("SOUND_OFF");
  // SOUND_OFF sits exactly over SOUND_ON; hidden, it leaves SOUND_ON visible and clickable, and
  // once shown and raised it covers it.
  SOUND_OFF->setGeometry(330, 308, 22, 22);
  SOUND_OFF->setPixmap(QPixmap::fromImage(GlimStrip(TGlimSign::Muted, 22, 22).copy(0, 0, 22, 22)));
  SOUND_OFF->hide();
  SOUND_VOL = new QSlider(Qt::Horizontal, this);
  SOUND_VOL->setObjectName("SOUND_VOL");
  SOUND_VOL->setGeometry(356, 310, 64, 18);
  // Full volume until the file-open report sets the player's volume and enables the slider.
  SOUND_VOL->setRange(0, 128);
  SOUND_VOL->setValue(128);
  SOUND_VOL->setEnabled(false);

  bsSkinSlider2 = new QSlider(Qt::Horizontal, this);
  bsSkinSlider2->setObjectName("bsSkinSlider2");
  bsSkinSlider2->setGeometry(22, 334, 407, 20);
  bsSkinSlider2->setRange(0, kSliderMax);
  bsSkinSlider2->setEnabled(false);
  PLAY_BAR = new QFrame(bsSkinSlider2);
  PLAY_BAR->setObjectName("PLAY_BAR");
  PLAY_BAR->setGeometry(0, 8, 0, 4);
  PLAY_BAR->setStyleSheet("background: rgb(96, 120, 190);");

  Image_clip = new QFrame(this);
  Image_clip->setObjectName("Image_clip");
  Image_clip->setStyleSheet("background: rgb(90, 170, 230);");
  GlimButton_start = new TClipMarker(true, this);
  GlimButton_start->setObjectName("GlimButton_start");
  GlimButoon_end = new TClipMarker(false, this);
  GlimButoon_end->setObjectName("GlimButoon_end");
  // Both markers share the down and up handlers; only the move handler needs to know which marker
  // it drags.
  for (TClipMarker* marker : {GlimButton_start, GlimButoon_end}) {
    const bool start = marker == GlimButton_start;
    marker->OnDown = [this](int x) { MarkerDown(x); };
    marker->OnMove = [this, start](int x) { MarkerMove(start, x); };
    marker->OnUp = [this] { MarkerUp(); };
  }

  TextLabel(this, nullptr, "Start:", QRect(22, 384, 40, 22));
  Edit1 = new QLineEdit(this);
  Edit1->setObjectName("Edit1");
  Edit1->setGeometry(62, 384, 96, 22);
  Button_start_OK = PushButton(this, "Button_start_OK", "OK", QRect(162, 384, 40, 22));
  TextLabel(this, nullptr, "End:", QRect(230, 384, 36, 22));
  Edit2 = new QLineEdit(this);
  Edit2->setObjectName("Edit2");
  Edit2->setGeometry(266, 384, 96, 22);
  Button_end_OK = PushButton(this, "Button_end_OK", "OK", QRect(366, 384, 40, 22));
  Button_reset = PushButton(this, "Button_reset", "Reset", QRect(22, 416, 70, 24));
  TextLabel(this, nullptr, "Length:", QRect(230, 417, 50, 22));
  Label3 = TextLabel(this, "Label3", "00:00:00.000", QRect(282, 417, 100, 22));

  GlimButton_play = ImageButton(this, "GlimButton_play", GlimStrip(TGlimSign::Play, 40, 32), 22, 456, "Play");
  GlimButton_pause =
      ImageButton(this, "GlimButton_pause", GlimStrip(TGlimSign::Pause, 40, 32), 66, 456, "Pause");
  GlimButton_stop =
      ImageButton(this, "GlimButton_stop", GlimStrip(TGlimSign::Stop, 40, 32), 110, 456, "Stop");
  GlimButton_play1 = ImageButton(this, "GlimButton_play1", BracketStrip(TGlimSign::Play, 40, 32, true, true),
                                 154, 456, "Play Section");
  GlimButton1 = ImageButton(this, "GlimButton1", BracketStrip(TGlimSign::Down, 40, 32, true, false), 230, 456,
                            "Set Start Here");
  GlimButton2 = ImageButton(this, "GlimButton2", BracketStrip(TGlimSign::Down, 40, 32, false, true), 274, 456,
                            "Set End Here");
  // All stay disabled until the file-open report and later position and state reports enable them.
  for (TGlimButton* b :
       {GlimButton_play, GlimButton_pause, GlimButton_stop, GlimButton_play1, GlimButton1, GlimButton2})
    b->setEnabled(false);

  Button_OK = PushButton(this, "Button_OK", "OK", QRect(250, 524, 80, 28));
  button_cancel = PushButton(this, "button_cancel", "Cancel", QRect(340, 524, 80, 28));
  // With no default and no auto-default push button, Enter presses none of them, so Enter in Edit1
  // or Edit2 does only what returnPressed is wired to and does not close the window.
  Button_OK->setDefault(false);
  Button_OK->setAutoDefault(false);
  Button_start_OK->setAutoDefault(false);
  Button_end_OK->setAutoDefault(false);
  Button_reset->setAutoDefault(false);
  button_cancel->setAutoDefault(false);

  connect(GlimButton_play, &TGlimButton::clicked, this, [this] { GlimButton_playClick(); });
  connect(GlimButton_pause, &TGlimButton::clicked, this, [this] { GlimButton_pauseClick(); });
  connect(GlimButton_stop, &TGlimButton::clicked, this, [this] { GlimButton_stopClick(); });
  connect(GlimButton_play1, &TGlimButton::clicked, this, [this] { GlimButton_play1Click(); });
  connect(GlimButton1, &TGlimButton::clicked, this, [this] { GlimButton1Click(); });
  connect(GlimButton2, &TGlimButton::clicked, this, [this] { GlimButton2Click(); });
  connect(Button_start_OK, &QPushButton::clicked, this, [this] { Button_start_OKClick(); });
  connect(Button_end_OK, &QPushButton::clicked, this, [this] { Button_end_OKClick(); });
  // Enter in an edit takes its time as its "OK" would.
  connect(Edit1, &QLineEdit::returnPressed, this, [this] { Button_start_OKClick(); });
  connect(Edit2, &QLineEdit::returnPressed, this, [this] { Button_end_OKClick(); });
  connect(Button_reset, &QPushButton::clicked, this, [this] { Button_resetClick(); });
  connect(bsSkinSlider2, &QSlider::sliderPressed, this, [this] { bsSkinSlider2Down(); });
  connect(bsSkinSlider2, &QSlider::valueChanged, this, [this](int v) { bsSkinSlider2Change(v); });
  seekBar_ = new TSeekBarControl(bsSkinSlider2, View, this);
  seekBar_->Position = [this] { return NothingOpen() ? -1 : player_.Position(); };
  seekBar_->Duration = [this] { return track_.Duration(); };
  seekBar_->OnSeek = [this](std::int64_t target) {
    // Any seek from the bar ends play-section, so the end marker stops pausing the player.
    section_.Cancel();
    player_.SeekAfterPending(0, target);
  };
  seekBar_->OnTogglePlay = [this] {
    // Pauses while a file plays unpaused; otherwise plays, but only when the play button is
    // enabled.
    if (!NothingOpen() && !player_.IsPaused())
      GlimButton_pauseClick();
    else if (GlimButton_play->isEnabled())
      GlimButton_playClick();
  };
  connect(bsSkinSlider2, &QSlider::sliderReleased, this, [this] { bsSkinSlider2MouseUp(); });
  connect(SOUND_ON, &TGlimImage::MouseUp, this, [this](QObject*, Qt::MouseButton b) {
    if (b == Qt::LeftButton) SOUND_ONClick();
  });
  connect(SOUND_OFF, &TGlimImage::MouseUp, this, [this](QObject*, Qt::MouseButton b) {
    if (b == Qt::LeftButton) SOUND_OFFClick();
  });
  connect(SOUND_VOL, &QSlider::valueChanged, this, [this](int v) { SOUND_VOLChange(v); });
  connect(Button_OK, &QPushButton::clicked, this, &QDialog::accept);
  connect(button_cancel, &QPushButton::clicked, this, &QDialog::reject);
  ShowTrack();
}

TForm_clip::~TForm_clip() {
  // The player's handlers point at this window, so they go back before it is gone.
  if (holdsPlayer_) {
    player_.Stop(true);
    ReturnPlayerEvents();
  }
}

void TForm_clip::TakePlayerEvents() {
  // A second take would store this window's own file-open handler as the one to give back, losing
  // the previous owner's.
  if (holdsPlayer_) return;
  savedFileOpen_ = player_.OnFileOpen;
  player_.OnFileOpen = [this](TFFBaseComponent*, std::int64_t duration, int, int, int&, int&) {
    FFPlayerFileOpen(duration);
  };
  // The two fields briefly hold this window's handlers and are handed to SwapEventHandlers;
  // ReturnPlayerEvents hands the same fields over again and then clears them.
  savedPosition_ = [this](TFFBaseComponent*, std::int64_t position) { FFPlayerPosition(position); };
  savedState_ = [this](TFFBaseComponent*, TPlayState state) { FFPlayerState(state); };
  player_.SwapEventHandlers(savedPosition_, savedState_);
  holdsPlayer_ = true;
}

void TForm_clip::ReturnPlayerEvents() {
  if (!holdsPlayer_) return;
  player_.OnFileOpen = std::move(savedFileOpen_);
  player_.SwapEventHandlers(savedPosition_, savedState_);
  savedFileOpen_ = nullptr;
  savedPosition_ = nullptr;
  savedState_ = nullptr;
  holdsPlayer_ = false;
}

void TForm_clip::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // A show from the window system, such as a restore, leaves the window's state as it is; only
  // shows the program asks for set it up.
  if (event->spontaneous()) return;
  // The reject is queued to the event loop, so the window closes after this show has been handled.
  if (!FormActivate()) QTimer::singleShot(0, this, [this] { reject(); });
}

bool TForm_clip::FormActivate() {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // Whatever played before reports to its own window while it stops.
  player_.Stop(true);
  // Taken before Open, so the file-open report from that call reaches FFPlayerFileOpen and sets
  // the track's duration.
  TakePlayerEvents();
  dragging_ = false;
  drag_.Reset();
  section_.Cancel();
  // Cleared first, so a file that fails to open leaves no earlier duration or section on the
  // track.
  track_.SetDuration(0);
  track_.Reset();
  player_.ScreenWidth = 0;
  player_.ScreenHeight = 0;
  const bool opened = !SourceFile.empty() && player_.Open(SourceFile, View, true);
  QApplication::restoreOverrideCursor();
  if (!opened) return false;
  // The file-open report has set the duration by now.
  if (storedStart_ != 0 || storedEnd_ != 0)
    track_.Load(storedStart_, storedEnd_);
  else
    track_.Reset();
  ShowTrack();
  // The first position report enables them, by whether it lies before the end or after the start.
  GlimButton1->setEnabled(false);
  GlimButton2->setEnabled(false);
  return true;
}

void TForm_clip::done(int result) {
  // accept and reject both end here, so OK and Cancel alike stop the player and give its handlers
  // back.
  dragging_ = false;
  section_.Cancel();
  player_.Stop(true);
  ReturnPlayerEvents();
  QDialog::done(result);
}

void TForm_clip::ShowTrack() {
  GlimButton_start->move(track_.StartLeft(), kMarkerTop);
  GlimButoon_end->move(track_.EndLeft(), kMarkerTop);
  // With the markers at 22 and 421 the strip starts at 28 and is 395 wide; lower() keeps it under
  // the markers.
  Image_clip->setGeometry(track_.StripLeft(), kTrackTop, std::max(track_.StripWidth(), 0), 5);
  Image_clip->lower();
  Edit1->setText(TimeText(track_.ClipStart()));
  Edit2->setText(TimeText(track_.ClipEnd()));
  Label3->setText(TimeText(track_.ClipLength()));
  ShowPlaySectionRule();
}

void TForm_clip::ShowPlaySectionRule() {
  // A section of the whole file is no section to play on its own.
  GlimButton_play1->setEnabled(!track_.FullRange() && track_.Duration() > 0);
}

bool TForm_clip::NothingOpen() const {
  return player_.VideoStreamIndex() == -1 && player_.AudioStreamIndex() == -1;
}

std::int64_t TForm_clip::SliderTime(int value) const {
  // Multiplied before dividing, in 64 bits: a 10 000 000 µs file at value 203 gives 10 000 000 ×
  // 203 / 406 = 5 000 000.
  return track_.Duration() * value / kSliderMax;
}

void TForm_clip::FFPlayerFileOpen(std::int64_t duration) {
  Label7->setText(TimeText(duration));
  track_.SetDuration(duration);
  SOUND_VOL->setValue(player_.AudioVolume());
  SOUND_VOL->setEnabled(true);
  PLAY_BAR->resize(0, PLAY_BAR->height());
  bsSkinSlider2->setValue(0);
  bsSkinSlider2->setEnabled(true);
  GlimButton_play->setEnabled(true);
  // Off until ShowTrack, which FormActivate calls after opening, applies the section rule.
  GlimButton_play1->setEnabled(false);
  GlimButton_pause->setEnabled(false);
  GlimButton_stop->setEnabled(false);
  GlimButton2->setEnabled(false);
}

void TForm_clip::FFPlayerPosition(std::int64_t position) {
  // Nothing is shown before the duration is known, which also keeps the slider's division below
  // from dividing by zero.
  if (track_.Duration() <= 0) return;
  Label8->setText(TimeText(position));
  if (!bsSkinSlider2->isSliderDown() && !drag_.Dragging())
    bsSkinSlider2->setValue(int(kSliderMax * position / track_.Duration()));
  if (section_.EndReached(position, track_.ClipEnd())) player_.Pause();
  // The same tests StartHere and EndHere make, so each button is enabled only where it would
  // succeed at this position.
  GlimButton1->setEnabled(position < track_.ClipEnd());
  GlimButton2->setEnabled(position > track_.ClipStart());
}

void TForm_clip::FFPlayerState(TPlayState state) {
  // As in the preview: the buttons follow the player as it is now, not a state that a later
  // command has overtaken already.
  switch (state) {
    case psPause:
    case psStep:
      if (!player_.IsPaused()) break;
      GlimButton_play->setEnabled(true);
      GlimButton_play1->setEnabled(true);
      GlimButton_stop->setEnabled(true);
      GlimButton_pause->setEnabled(false);
      break;
    case psStop:
      display->update();
      View->update();
      GlimButton_play->setEnabled(true);
      GlimButton_pause->setEnabled(false);
      GlimButton_stop->setEnabled(false);
      Label8->setText("00:00:00.000");
      bsSkinSlider2->setEnabled(false);
      bsSkinSlider2->setValue(0);
      PLAY_BAR->resize(1, PLAY_BAR->height());
      break;
    case psEnd:
      // Back on the first picture.
      player_.Seek(0, 0);
      player_.Pause();
      break;
    case psPlay:
    case psResume:
      break;
  }
}

void TForm_clip::Play() {
  // A stopped file is opened again before playing; an open one is resumed.
  if (NothingOpen()) {
    player_.ScreenWidth = 0;
    player_.ScreenHeight = 0;
    player_.Open(SourceFile, View, false);
  } else {
    player_.Resume();
  }
  bsSkinSlider2->setEnabled(true);
  display->show();
  GlimButton_play->setEnabled(false);
  GlimButton_pause->setEnabled(true);
  GlimButton_stop->setEnabled(true);
}

void TForm_clip::GlimButton_playClick() {
  // Plain play is not stopped at the end marker.
  section_.Cancel();
  Play();
}

void TForm_clip::GlimButton_pauseClick() {
  player_.Pause();
}

void TForm_clip::GlimButton_stopClick() {
  player_.Stop(true);
  GlimButton1->setEnabled(false);
  GlimButton2->setEnabled(false);
}

void TForm_clip::GlimButton_play1Click() {
  if (NothingOpen()) {
    player_.ScreenWidth = 0;
    player_.ScreenHeight = 0;
    player_.Open(SourceFile, View, false);
  }
  // The seek comes before Play and Begin comes last: playing at 8 s with a 2 s .. 5 s section, a
  // late report of 8 s after Begin does not pause, the first report below 5 s marks the section as
  // begun, and one at 5 s or later pauses.
  player_.SeekAfterPending(0, track_.ClipStart());
  Play();
  section_.Begin();
}

void TForm_clip::GlimButton1Click() {
  if (!track_.StartHere(player_.Position())) return;
  ShowTrack();
  // The position is now the start, which EndHere would refuse, so end-here waits for the next
  // position report to enable it again.
  GlimButton2->setEnabled(false);
}

void TForm_clip::GlimButton2Click() {
  if (!track_.EndHere(player_.Position())) return;
  ShowTrack();
  // Likewise the position is now the end, which StartHere would refuse.
  GlimButton1->setEnabled(false);
}

void TForm_clip::Button_start_OKClick() {
  track_.TypeStart(Edit1->text().toStdString());
  ShowTrack();  // a refused time puts the current start back
}

void TForm_clip::Button_end_OKClick() {
  track_.TypeEnd(Edit2->text().toStdString());
  ShowTrack();
}

void TForm_clip::Button_resetClick() {
  track_.Reset();
  ShowTrack();
}

void TForm_clip::MarkerDown(int screenX) {
  dragging_ = true;
  lastCursorX_ = screenX;
}

void TForm_clip::MarkerMove(bool start, int screenX) {
  if (!dragging_) return;
  // Pressing at 500 and moving to 507 gives a step of 7; the reference moves on even when the
  // track refuses or clamps the step, so the marker follows later moves from where it stopped.
  const int dx = screenX - lastCursorX_;
  lastCursorX_ = screenX;
  if (start ? track_.DragStart(dx) : track_.DragEnd(dx)) ShowTrack();
}

void TForm_clip::MarkerUp() {
  dragging_ = false;
}

void TForm_clip::bsSkinSlider2Down() {
  // A click jumps the knob before the bar counts as held: the seek starts here.
  if (NothingOpen()) return;
  drag_.Follow(SliderTime(bsSkinSlider2->value()));
}

void TForm_clip::bsSkinSlider2Change(int value) {
  // The played bar is 0.925 of the value: 406 gives 375.55, drawn 376 wide.
  PLAY_BAR->resize(int(std::lround(value - 0.075 * value)), PLAY_BAR->height());
  // Only a held knob seeks; setValue calls from position reports only move the bar.
  if (bsSkinSlider2->isSliderDown()) drag_.Follow(SliderTime(value));
}

void TForm_clip::bsSkinSlider2MouseUp() {
  const QString before = Label8->text();
  // The lambda tells Release whether Label8 has changed since this call began, as a position
  // report changes it; it captures before by reference, so it is valid only during this call. A
  // true result puts the buttons in their playing state.
  if (drag_.Release(SliderTime(bsSkinSlider2->value()), [&] { return Label8->text() != before; })) {
    GlimButton_play->setEnabled(false);
    GlimButton_play1->setEnabled(false);
    GlimButton_pause->setEnabled(true);
    GlimButton_stop->setEnabled(true);
  }
}

void TForm_clip::SOUND_ONClick() {
  SOUND_OFF->show();
  // Raised so the shown SOUND_OFF lies above SOUND_ON and takes the next click.
  SOUND_OFF->raise();
  player_.SetMute(true);
}

void TForm_clip::SOUND_OFFClick() {
  SOUND_OFF->hide();
  player_.SetMute(false);
}

void TForm_clip::SOUND_VOLChange(int value) {
  player_.SetAudioVolume(value);
}

}  // namespace vm
