/*
 * Checks the conversion progress window against a fresh TTranscoder per test: its starting
 * captions and stopped timer, the preview box driving the transcoder's preview flag, captions
 * shortened only on screen, the clock tick and the rule for closing. Timer1Timer is called
 * directly while the timer itself stays stopped, so each call stands for one elapsed second. Gauge
 * texts are read and set through the form's static GaugeText and SetGaugeText.
 */
#include "service/progress/convert_window.h"

#include <gtest/gtest.h>

#include "service/service_test_app.h"

namespace {

class ConvertWindowTest : public ::testing::Test {
 protected:
  void SetUp() override { vmtest::WidgetApp(); }
  vm::TTranscoder transcoder;
};

TEST_F(ConvertWindowTest, CreatedWithPreviewOnAndItsCaptions) {
  vm::TForm_Convert form(transcoder);
  EXPECT_EQ(form.windowTitle(), "Converting");
  // The preview box starts checked, and creating the form has already set the transcoder's preview
  // flag to match.
  EXPECT_TRUE(form.PREVIEW_CHECK->isChecked());
  EXPECT_TRUE(transcoder.PreviewBitmap());
  EXPECT_EQ(form.Button_SP->text(), "Start");
  EXPECT_EQ(form.Label1->text(), "Current Clip [1/1]:");
  EXPECT_EQ(form.Timer1->interval(), 1000);
  EXPECT_FALSE(form.Timer1->isActive());
  // Unchecking the box clears the transcoder's flag at once.
  form.PREVIEW_CHECK->setChecked(false);
  EXPECT_FALSE(transcoder.PreviewBitmap());
}

// A caption wider than its label keeps its whole text and shows it as the tooltip.
TEST_F(ConvertWindowTest, LongClipCaptionIsShortenedOnScreenOnly) {
  vm::TForm_Convert form(transcoder);
  const QString shortText = "Current Clip [1/1]: a.mp4";
  form.Label1->setText(shortText);
  // grab() renders the label offscreen, so the shortening and tooltip logic runs before the
  // tooltip is read.
  form.Label1->grab();
  // A caption that fits gets no tooltip.
  EXPECT_TRUE(form.Label1->toolTip().isEmpty());
  const QString longText =
      "Current Clip [1/1]: /home/someone/Videos/" + QString(40, 'x') + "/holiday_(new).mp4";
  form.Label1->setText(longText);
  form.Label1->grab();
  // Only the drawing is shortened. text() still returns the whole caption, which also becomes the
  // tooltip.
  EXPECT_EQ(form.Label1->text(), longText);
  EXPECT_EQ(form.Label1->toolTip(), longText);
}

TEST_F(ConvertWindowTest, ClockRemainingTimeAndAnimation) {
  vm::TForm_Convert form(transcoder);
  // Nothing known yet: unknown remaining time, the bars animate.
  form.Timer1Timer();
  // One tick means one second has elapsed. With no percentage known, the remaining time shows as
  // question marks.
  EXPECT_EQ(form.Label5->text(), "00:00:01");
  EXPECT_EQ(form.Label7->text(), "??:??:??");
  // Both bars show the animated text, and the small bar's value moves to 1.
  EXPECT_EQ(vm::TForm_Convert::GaugeText(form.Gauge), "Converting.");
  EXPECT_EQ(vm::TForm_Convert::GaugeText(form.Main_Gauge), "Converting.");
  EXPECT_EQ(form.Gauge->value(), 1);
  // The dots cycle through one, two, three and none, then start again at one.
  for (const char* dots : {"Converting..", "Converting...", "Converting", "Converting."}) {
    form.Timer1Timer();
    EXPECT_EQ(vm::TForm_Convert::GaugeText(form.Gauge), dots);
  }
  // Real percentages: the remaining time follows the overall bar and the texts stay.
  form.Main_Gauge->setValue(25);
  vm::TForm_Convert::SetGaugeText(form.Gauge, "40 %");
  form.Gauge->setValue(40);
  // Six ticks have passed in total (1 + 4 + 1). At 25 % overall, the remaining time is 6 * 75 / 25
  // = 18 s.
  form.Timer1Timer();  // six seconds in, a quarter done
  EXPECT_EQ(form.Label7->text(), "00:00:18");
  // Once a real percentage is set, the tick no longer replaces the bar's text or value.
  EXPECT_EQ(vm::TForm_Convert::GaugeText(form.Gauge), "40 %");
  EXPECT_EQ(form.Gauge->value(), 40);
}

TEST_F(ConvertWindowTest, ClosingBeforeTheStartNeedsNoQuestion) {
  vm::TForm_Convert form(transcoder);
  int asked = 0;
  // The comma operator counts the question and then answers false, which refuses to stop.
  form.SetStopQuestion([&] { return ++asked, false; });
  // While the button reads Start, closing is allowed without asking.
  EXPECT_TRUE(form.CloseWindow());
  form.Button_SP->setText("Pause");
  // With the button reading Pause, closing asks the question, and the false answer keeps the
  // window open.
  EXPECT_FALSE(form.CloseWindow());
  EXPECT_EQ(asked, 1);
  form.Button_SP->setText("Finish");
  // Finish closes without a second question.
  EXPECT_TRUE(form.CloseWindow());
  EXPECT_EQ(asked, 1);
}

}  // namespace
