// The picture view with a band, as the crop window uses it: non-square pixels drawn in their
// shape with the band still counted in the picture's own pixels, and a view without a band.
#include <gtest/gtest.h>

#include <QMouseEvent>

#include "editors/band/band_view.h"
#include "service/service_test_app.h"

namespace {

class BandView : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { vmtest::WidgetApp(); }
  void SetUp() override {
    view.resize(280, 209);
    QImage picture(640, 480, QImage::Format_RGB888);
    picture.fill(Qt::gray);
    view.SetPicture(picture);
  }
  vm::TBandView view;
};

TEST_F(BandView, WidePixelsAreDrawnWideAndTheBandKeepsItsPlaceOnThePicture) {
  view.SetBandInPicture(QRect(100, 80, 320, 240));
  EXPECT_EQ(view.PictureRect(), QRect(0, 0, 279, 209));
  view.SetPixelAspect(2.0);  // 640 x 480 pixels shown as 1280 x 480
  EXPECT_EQ(view.PictureRect(), QRect(0, 52, 280, 105));
  const QRect band = view.BandInPicture();
  EXPECT_NEAR(band.x(), 100, 3);
  EXPECT_NEAR(band.y(), 80, 5);
  EXPECT_NEAR(band.width(), 320, 3);
  EXPECT_NEAR(band.height(), 240, 5);
  EXPECT_TRUE(view.PictureRect().contains(view.Band()));
}

TEST_F(BandView, AViewWithoutABandIgnoresTheMouse) {
  view.SetBandShown(false);
  const QRect before = view.Band();
  for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseMove, QEvent::MouseButtonRelease}) {
    const QPoint at = type == QEvent::MouseButtonPress ? before.center() : before.center() + QPoint(-60, -60);
    QMouseEvent event(type, at, view.mapToGlobal(at), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&view, &event);
  }
  EXPECT_EQ(view.Band(), before);
}

}  // namespace
