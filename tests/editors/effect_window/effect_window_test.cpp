// The effect window on the offscreen platform: sliders and number boxes, the live preview of
// the band's region, OK and Cancel, the band kept inside the picture and put back on reopening.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>

#include "core/effects/picture_ops.h"
#include "editors/effect/effect_window.h"
#include "engine/ffmpeg_loader.h"
#include "media/av_probe.h"
#include "service/service_test_app.h"
#include "support/test_paths.h"

namespace {

QApplication* App() {
  return vmtest::WidgetApp();  // one application for every window test of this program
}

int Red(const QImage& image, int x, int y) {
  return qRed(image.pixel(x, y));
}

void Mouse(QWidget* w, QEvent::Type type, QPoint at) {
  QMouseEvent event(type, at, w->mapToGlobal(at), Qt::LeftButton,
                    type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(w, &event);
}

class EffectWindow : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    App();
    std::string error;
    ASSERT_TRUE(vm::LoadAVLib(vm::kProbeLibs, vmtest::LibAVDir(), error)) << error;
  }
  void SetUp() override {
    ASSERT_TRUE(overlayProbe.Open(vmtest::ProgramDir() + "data/oldfilm.dat"));
    source = vmtest::Generate("effect-window.avi",
                              "-f lavfi -i testsrc=duration=2:size=320x240:rate=10 -c:v mpeg4 -q:v 2");
    window.SetSourceProvider([this] { return source; });
    window.PREVIEW_CHECK->setChecked(false);  // one still picture: every render is ours
  }
  // Shows the window for the entry; false when it closed at once.
  bool Open() {
    window.SetEntry(&entry);
    window.show();
    QCoreApplication::processEvents();
    return window.isVisible();
  }
  // The slider and its box of an effect, by its tab caption.
  std::size_t Index(const char* caption) {
    for (std::size_t i = 0; i < vm::EffectKinds().size(); ++i)
      if (std::string(vm::EffectKinds()[i].Caption) == caption) return i;
    return 0;
  }

  vm::TAVProbe overlayProbe;
  vm::TProbeOverlay overlay{overlayProbe};
  vm::TEffectProcessor effects{&overlay};
  std::vector<std::string> warnings;
  vm::TForm_effect window{effects, vmtest::ProgramDir(),
                          [this](const std::string& t) { warnings.push_back(t); }};
  vm::TTree entry;
  std::string source;
};

TEST_F(EffectWindow, ControlsByTheirNames) {
  EXPECT_EQ(window.windowTitle(), "Effect");
  EXPECT_EQ(window.size(), QSize(615, 375));
  EXPECT_EQ(window.Image32->size(), QSize(280, 209));
  EXPECT_EQ(window.bsSkinPageControl1->count(), 12);
  EXPECT_EQ(window.bsSkinPageControl1->tabText(8), "Old Film");
  const auto* mosaic = window.findChild<QSlider*>("bsSkinSlider2");
  ASSERT_NE(mosaic, nullptr);
  EXPECT_EQ(mosaic->maximum(), 30);
  EXPECT_EQ(window.findChild<QSlider*>("bsSkinSlider1")->minimum(), -255);
  EXPECT_NE(window.findChild<QSpinBox*>("edit9"), nullptr);
  EXPECT_NE(window.findChild<QPushButton*>("bsSkinButton13"), nullptr);
  EXPECT_TRUE(warnings.empty());
}

TEST_F(EffectWindow, ChangesShowAtOnceAndOKStoresThem) {
  ASSERT_TRUE(Open());
  const QRect picture = window.Image32->PictureRect();
  EXPECT_EQ(window.Image32->Band(), picture);  // no region yet: the whole picture
  const std::size_t brightness = Index("Brightness");
  window.Edits[brightness]->setValue(300);  // beyond the slider: it keeps 255, and so does the box
  EXPECT_EQ(window.Sliders[brightness]->value(), 255);
  EXPECT_EQ(window.Edits[brightness]->value(), 255);
  window.Sliders[brightness]->setValue(80);
  EXPECT_EQ(window.Edits[brightness]->value(), 80);

  // The left half of the band: only the left of the picture gets lighter.
  window.Image32->SetBand(QRect(picture.x(), picture.y(), picture.width() / 2, picture.height()));
  const QImage source(window.Frame().Bits(), window.Frame().Width(), window.Frame().Height(),
                      window.Frame().BytesPerLine(), QImage::Format_BGR888);
  const vm::fx::TCurve curve = vm::fx::LightnessCurve(80);
  const QImage& shown = window.Processed();
  for (const QPoint p : {QPoint(5, 5), QPoint(100, 200), QPoint(150, 120)})
    EXPECT_EQ(Red(shown, p.x(), p.y()), curve[static_cast<std::size_t>(Red(source, p.x(), p.y()))]);
  for (const QPoint p : {QPoint(170, 5), QPoint(300, 200)})
    EXPECT_EQ(Red(shown, p.x(), p.y()), Red(source, p.x(), p.y()));

  window.Sliders[Index("Old Film")]->setValue(12);  // 12 div 5 + 1 lines
  EXPECT_EQ(effects.LineCount(), 3);
  window.Button_OK->click();
  EXPECT_EQ(window.result(), QDialog::Accepted);
  EXPECT_EQ(entry.Brightness, 80);
  EXPECT_EQ(entry.OldFilm, 12);
  EXPECT_EQ(entry.Contrast, 0);
  const vm::TBandRegion region = vm::RegionFromBand(
      {picture.x(), picture.y(), picture.x() + picture.width() / 2, picture.y() + picture.height()},
      {picture.x(), picture.y(), picture.x() + picture.width(), picture.y() + picture.height()}, 320, 240);
  EXPECT_EQ(entry.EffectLeft, 0);
  EXPECT_EQ(entry.EffectRight, region.Region.Right);
  EXPECT_NEAR(entry.EffectRight, 160, 2);
  EXPECT_EQ(entry.EffectBottom, 240);
  EXPECT_FALSE(entry.EffectWholeFrame);
  EXPECT_DOUBLE_EQ(entry.EffectScaleX, 320.0 / picture.width());
  EXPECT_EQ(entry.BandRight - entry.BandLeft, picture.width() / 2);

  // Opened again: the band is where it was left.
  ASSERT_TRUE(Open());
  EXPECT_EQ(window.Image32->Band(), QRect(entry.BandLeft, entry.BandTop, entry.BandRight - entry.BandLeft,
                                          entry.BandBottom - entry.BandTop));
  EXPECT_EQ(window.Sliders[brightness]->value(), 80);
  window.bsSkinButton14->click();  // "Default": every slider to 0, the band stays
  for (QSlider* s : window.Sliders) EXPECT_EQ(s->value(), 0);
  EXPECT_EQ(window.Image32->Band().width(), picture.width() / 2);
  window.bsSkinButton6->click();  // "Restore": the band over the whole picture
  EXPECT_EQ(window.Image32->Band(), picture);
  window.Button_OK->click();
  EXPECT_TRUE(entry.EffectWholeFrame);
  EXPECT_EQ(entry.Brightness, 0);
}

TEST_F(EffectWindow, CancelLeavesTheEntryAsItWas) {
  entry.Contrast = 40;
  ASSERT_TRUE(Open());
  const QRect picture = window.Image32->PictureRect();
  window.Sliders[Index("Contrast")]->setValue(-100);
  window.Sliders[Index("Blur")]->setValue(3);
  window.RestoreButtons[Index("Contrast")]->click();  // that tab's "Restore"
  EXPECT_EQ(window.Sliders[Index("Contrast")]->value(), 0);
  window.Image32->SetBand(QRect(picture.x() + 10, picture.y() + 10, 50, 50));
  window.button_cancel->click();
  EXPECT_EQ(window.result(), QDialog::Rejected);
  EXPECT_EQ(entry.Contrast, 40);
  EXPECT_EQ(entry.Blur, 0);
  EXPECT_EQ(entry.BandRight, 0);
  EXPECT_EQ(entry.EffectRight, 0);
  EXPECT_FALSE(entry.EffectWholeFrame);
}

TEST_F(EffectWindow, TheBandStaysInsideThePicture) {
  ASSERT_TRUE(Open());
  vm::TBandView* view = window.Image32;
  const QRect picture = view->PictureRect();
  view->SetBand(QRect(-40, -40, 1000, 1000));
  EXPECT_EQ(view->Band(), picture);
  // Dragged far to the right and down by its middle: it stops at the picture's corner.
  view->SetBand(QRect(picture.x() + 20, picture.y() + 20, 60, 40));
  Mouse(view, QEvent::MouseButtonPress, QPoint(picture.x() + 50, picture.y() + 40));
  Mouse(view, QEvent::MouseMove, QPoint(picture.x() + 900, picture.y() + 900));
  Mouse(view, QEvent::MouseButtonRelease, QPoint(picture.x() + 900, picture.y() + 900));
  EXPECT_EQ(view->Band(), QRect(picture.right() + 1 - 60, picture.bottom() + 1 - 40, 60, 40));
  // Its top-left handle pulled beyond the picture's corner: the edge stops there.
  const QRect before = view->Band();
  Mouse(view, QEvent::MouseButtonPress, before.topLeft());
  Mouse(view, QEvent::MouseMove, QPoint(-300, -300));
  Mouse(view, QEvent::MouseButtonRelease, QPoint(-300, -300));
  EXPECT_EQ(view->Band().topLeft(), picture.topLeft());
  EXPECT_EQ(view->Band().bottomRight(), before.bottomRight());
  // Numbers in picture pixels come back as they went in (to a view pixel's rounding).
  view->SetBandInPicture(QRect(32, 24, 160, 120));
  const QRect back = view->BandInPicture();
  EXPECT_NEAR(back.x(), 32, 1);
  EXPECT_NEAR(back.width(), 160, 2);
}

TEST_F(EffectWindow, ASourceWithoutPicturesClosesTheWindow) {
  source = vmtest::Generate("effect-window-tone.wav", "-f lavfi -i sine=duration=1 -c:a pcm_s16le");
  entry.Brightness = 9;
  window.SetEntry(&entry);
  EXPECT_FALSE(window.FormActivate());
  EXPECT_EQ(entry.Brightness, 9);
}

}  // namespace
