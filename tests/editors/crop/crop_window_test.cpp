// The crop window on the offscreen platform: the cut-out is exactly the chosen source pixels,
// the band and the numbers move together and the band stays on the picture, and what OK
// stores makes the conversion crop the same pixels, also for turned and anamorphic sources.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "common/main_thread.h"
#include "core/jobs/job_queue.h"
#include "core/list/describe_file.h"
#include "editors/crop/crop_window.h"
#include "engine/ffmpeg_loader.h"
#include "service/service_test_app.h"
#include "support/bar_samples.h"
#include "support/entry_conversion.h"
#include "support/test_paths.h"
#include "support/widget_actions.h"

namespace {

// 640 x 480 pictures stored losslessly as RGB, so the window's pixels are the file's.
std::string Source() {
  return vmtest::Generate("crop-window.mkv",
                          "-f lavfi -i testsrc2=duration=1:size=640x480:rate=10 -c:v png -pix_fmt rgb24");
}

// The first picture of `file` through the ffmpeg tool's `filter`, as 24-bit BGR rows.
std::string ToolPicture(const std::string& file, const std::string& filter) {
  const std::string out = vmtest::ScratchDir("crop-tool") + "picture.bgr";
  const std::string command = "ffmpeg -v error -y -i '" + file + "' -vf '" + filter +
                              "' -frames:v 1 -f rawvideo -pix_fmt bgr24 '" + out + "'";
  if (vmtest::Run(command) != 0) return {};
  std::ifstream in(out, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string Rows(const QImage& image) {
  const QImage bgr = image.convertToFormat(QImage::Format_BGR888);
  std::string rows;
  for (int y = 0; y < bgr.height(); ++y)
    rows.append(reinterpret_cast<const char*>(bgr.constScanLine(y)),
                static_cast<std::size_t>(bgr.width()) * 3);
  return rows;
}

void Mouse(QWidget* w, QEvent::Type type, QPoint at) {
  QMouseEvent event(type, at, w->mapToGlobal(at), Qt::LeftButton,
                    type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(w, &event);
}

class CropWindow : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    vmtest::WidgetApp();
    std::string error;
    ASSERT_TRUE(vm::LoadAVLib(vm::kProbeLibs, vmtest::LibAVDir(), error)) << error;
  }
  void SetUp() override { window.PREVIEW_CHECK->setChecked(false); }  // one still picture
  void TearDown() override { window.reject(); }
  // Shows the window for the entry; false when it closed at once.
  bool Open(const std::string& file) {
    window.SetEntry(&entry, file);
    window.show();
    QCoreApplication::processEvents();
    return window.isVisible();
  }
  void SetEdges(int left, int top, int right, int bottom) {
    window.edit1->setValue(left);
    window.edit3->setValue(top);
    window.edit2->setValue(right);
    window.edit4->setValue(bottom);
  }

  std::vector<std::string> warnings;
  vm::TForm_crop window{vmtest::ProgramDir(), [this](const std::string& t) { warnings.push_back(t); }};
  vm::TTree entry;
};

TEST_F(CropWindow, OpensOnTheWholePicture) {
  ASSERT_TRUE(Open(Source()));
  EXPECT_TRUE(warnings.empty());
  EXPECT_EQ(window.windowTitle(), "Crop");
  EXPECT_EQ(window.Image32->Band(), window.Image32->PictureRect());
  EXPECT_EQ(window.Image32->PictureRect(), QRect(0, 0, 279, 209));
  EXPECT_EQ(std::vector<int>({window.edit1->value(), window.edit2->value(), window.edit3->value(),
                              window.edit4->value(), window.edit_x->value(), window.edit_y->value()}),
            std::vector<int>({0, 640, 0, 480, 640, 480}));
  EXPECT_EQ(window.edit2->maximum(), 640);
  EXPECT_EQ(window.edit4->maximum(), 480);
}

TEST_F(CropWindow, TheCutOutIsExactlyTheChosenSourcePixels) {
  ASSERT_TRUE(Open(Source()));
  SetEdges(100, 80, 420, 320);
  EXPECT_EQ(window.edit_x->value(), 320);
  EXPECT_EQ(window.edit_y->value(), 240);
  const QImage& cut = window.Image->Picture();
  ASSERT_EQ(cut.size(), QSize(320, 240));
  const std::string expected = ToolPicture(Source(), "crop=320:240:100:80");
  ASSERT_EQ(expected.size(), 320u * 240u * 3u);
  EXPECT_TRUE(Rows(cut) == expected) << "the cut-out differs from the source's pixels";
  // The right box shows the cut-out fitted and centred.
  EXPECT_EQ(window.Image->PictureRect(), QRect(0, 0, 279, 209));
}

TEST_F(CropWindow, EditingAnEdgeMovesTheBandAndTheCutOut) {
  ASSERT_TRUE(Open(Source()));
  const QRect picture = window.Image32->PictureRect();
  window.edit1->setValue(320);  // half the width
  EXPECT_NEAR(window.Image32->Band().x(), picture.x() + picture.width() / 2, 1);
  EXPECT_EQ(window.Image32->Band().x() + window.Image32->Band().width(), picture.x() + picture.width());
  EXPECT_EQ(window.Image->Picture().size(), QSize(320, 480));
  EXPECT_EQ(window.edit1->value(), 320);  // the band does not round the typed number away
  EXPECT_EQ(window.edit_x->value(), 320);

  // Too near the opposite edge: twenty pixels from it.
  window.edit1->setValue(630);
  EXPECT_EQ(window.edit1->value(), 620);
  EXPECT_EQ(window.Image->Picture().width(), 20);
  window.edit4->setValue(5);
  EXPECT_EQ(window.edit4->value(), 20);
  EXPECT_EQ(window.TrackBars[3]->value(), 20);

  // Default: the whole picture again.
  window.Button_Default->click();
  EXPECT_EQ(window.Image32->Band(), picture);
  EXPECT_EQ(window.edit1->value(), 0);
  EXPECT_EQ(window.Image->Picture().size(), QSize(640, 480));
}

TEST_F(CropWindow, TheBandCannotLeaveThePictureAndTheNumbersFollowIt) {
  ASSERT_TRUE(Open(Source()));
  const QRect picture = window.Image32->PictureRect();
  SetEdges(100, 80, 420, 320);
  const QRect band = window.Image32->Band();
  // Dragged far beyond the bottom right corner: it stops at the picture's edges.
  Mouse(window.Image32, QEvent::MouseButtonPress, band.center());
  Mouse(window.Image32, QEvent::MouseMove, band.center() + QPoint(500, 500));
  Mouse(window.Image32, QEvent::MouseButtonRelease, band.center() + QPoint(500, 500));
  EXPECT_EQ(window.Image32->Band().size(), band.size());
  EXPECT_EQ(window.Image32->Band().bottomRight(), picture.bottomRight());
  EXPECT_EQ(window.edit2->value(), 640);
  EXPECT_EQ(window.edit4->value(), 480);
  EXPECT_NEAR(window.edit_x->value(), 320, 3);
  EXPECT_EQ(window.Image->Picture().width(), window.edit_x->value());
  // The top left handle pulled out of the picture: clipped to it.
  const QRect moved = window.Image32->Band();
  Mouse(window.Image32, QEvent::MouseButtonPress, moved.topLeft());
  Mouse(window.Image32, QEvent::MouseMove, QPoint(-100, -100));
  Mouse(window.Image32, QEvent::MouseButtonRelease, QPoint(-100, -100));
  EXPECT_EQ(window.Image32->Band(), picture);
  EXPECT_EQ(window.edit1->value(), 0);
  EXPECT_EQ(window.edit3->value(), 0);
}

TEST_F(CropWindow, OKStoresTheRectangleAndReopeningRestoresIt) {
  ASSERT_TRUE(Open(Source()));
  SetEdges(100, 80, 420, 320);
  const QRect band = window.Image32->Band();
  window.Button_OK->click();
  EXPECT_EQ(window.result(), QDialog::Accepted);
  EXPECT_EQ(std::vector<int>({entry.EdgeLeft, entry.EdgeTop, entry.EdgeRight, entry.EdgeBottom}),
            std::vector<int>({100, 80, 420, 320}));
  EXPECT_EQ(std::vector<int>({entry.CropLeft, entry.CropTop, entry.CropRight, entry.CropBottom}),
            std::vector<int>({100, 80, 420, 320}));
  EXPECT_EQ(QRect(entry.CropBandLeft, entry.CropBandTop, entry.CropBandRight - entry.CropBandLeft,
                  entry.CropBandBottom - entry.CropBandTop),
            band);
  EXPECT_DOUBLE_EQ(entry.CropScaleX, 640.0 / 279);

  ASSERT_TRUE(Open(Source()));
  EXPECT_EQ(window.Image32->Band(), band);
  EXPECT_EQ(window.edit1->value(), 100);
  EXPECT_EQ(window.edit4->value(), 320);
  // Cancel leaves the entry as it was.
  window.Button_Default->click();
  window.Button_Cancel->click();
  EXPECT_EQ(entry.EdgeLeft, 100);
  EXPECT_EQ(entry.EdgeBottom, 320);
}

// "Detect" is reached with Tab after "Preview" and pressed with the space bar; it looks on a
// thread of its own, then proposes the crop of the bars, which stays editable; a source
// without bars gets the whole picture back; closing the window stops a detection.
TEST_F(CropWindow, DetectProposesTheCropOfTheBlackBars) {
  ASSERT_TRUE(Open(vmtest::LetterboxSample()));
  EXPECT_EQ(window.Button_Detect->text(), "Detect");
  EXPECT_EQ(window.PREVIEW_CHECK->nextInFocusChain(), window.Button_Detect);
  EXPECT_TRUE(window.Button_Detect->focusPolicy() & Qt::TabFocus);
  for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
    QKeyEvent key(type, Qt::Key_Space, Qt::NoModifier, " ");
    QCoreApplication::sendEvent(window.Button_Detect, &key);
  }
  EXPECT_TRUE(window.Detecting());
  EXPECT_FALSE(window.Button_Detect->isEnabled());
  ASSERT_TRUE(vmtest::RunUntil([this] { return !window.Detecting(); }));
  EXPECT_TRUE(window.Button_Detect->isEnabled());
  EXPECT_EQ(std::vector<int>({window.edit1->value(), window.edit2->value(), window.edit3->value(),
                              window.edit4->value(), window.edit_x->value(), window.edit_y->value()}),
            std::vector<int>({0, 320, 22, 158, 320, 136}));
  EXPECT_EQ(window.Image->Picture().size(), QSize(320, 136));
  EXPECT_EQ(window.DetectResult->text(), "Black bars found");
  const QRect picture = window.Image32->PictureRect();
  EXPECT_NEAR(window.Image32->Band().y(), picture.y() + 22.0 * picture.height() / 180, 1);
  window.edit3->setValue(30);
  window.Button_OK->click();
  EXPECT_EQ(std::vector<int>({entry.EdgeLeft, entry.EdgeTop, entry.EdgeRight, entry.EdgeBottom}),
            std::vector<int>({0, 30, 320, 158}));

  entry = vm::TTree();
  ASSERT_TRUE(Open(Source()));
  SetEdges(100, 80, 420, 320);
  window.Button_Detect->click();
  ASSERT_TRUE(vmtest::RunUntil([this] { return !window.Detecting(); }));
  EXPECT_EQ(window.DetectResult->text(), "No black bars");
  EXPECT_EQ(std::vector<int>(
                {window.edit1->value(), window.edit2->value(), window.edit3->value(), window.edit4->value()}),
            std::vector<int>({0, 640, 0, 480}));

  SetEdges(100, 80, 420, 320);
  window.Button_Detect->click();
  window.reject();
  EXPECT_FALSE(window.Detecting());
  QCoreApplication::processEvents();
  EXPECT_EQ(window.edit1->value(), 100);
  EXPECT_TRUE(warnings.empty());
}

TEST_F(CropWindow, ASourceWithoutPicturesClosesTheWindowOneOfOnePictureStaysStill) {
  EXPECT_FALSE(Open(vmtest::Generate("crop-tone.wav", "-f lavfi -i sine=duration=0.3")));
  EXPECT_EQ(entry.EdgeRight, 0);
  window.PREVIEW_CHECK->setChecked(true);
  ASSERT_TRUE(
      Open(vmtest::Generate("crop-still.mkv", "-f lavfi -i testsrc=size=64x48 -frames:v 1 -c:v png")));
  EXPECT_FALSE(window.Timer1->isActive());
  SetEdges(8, 8, 40, 32);
  EXPECT_EQ(window.Image->Picture().size(), QSize(32, 24));
  window.Button_OK->click();
  EXPECT_EQ(entry.EdgeRight, 40);
}

TEST_F(CropWindow, ThePreviewPlaysTheSourceAndLoops) {
  ASSERT_TRUE(Open(
      vmtest::Generate("crop-short.mkv", "-f lavfi -i testsrc2=duration=0.5:size=160x120:rate=10 -c:v png")));
  SetEdges(20, 10, 100, 90);
  const std::string first = Rows(window.Image->Picture());
  window.PREVIEW_CHECK->setChecked(true);
  EXPECT_TRUE(window.Timer1->isActive());
  // Five pictures, every second shown: the ticks run past the end and start again.
  bool changed = false;
  for (int tick = 0; tick < 12; ++tick) {
    window.Timer1Timer();
    changed = changed || Rows(window.Image->Picture()) != first;
    EXPECT_EQ(window.Image->Picture().size(), QSize(80, 80));
  }
  EXPECT_TRUE(changed);
  EXPECT_EQ(window.edit1->value(), 20);
  window.PREVIEW_CHECK->setChecked(false);
  EXPECT_FALSE(window.Timer1->isActive());
}

// What OK stores, through the job builder and the engine: the output's picture is the source's
// pixels the user framed, seen as the ffmpeg tool shows the source (turned upright, pixels in
// their shape), at the frame size the window shows.
struct TConversionCase {
  const char* name;
  const char* source;     // file name
  const char* make;       // ffmpeg arguments
  bool turn;              // the file made, copied with a quarter turn
  int width, height;      // the output frame: the kept picture as shown, in a 1280x720 profile
  const char* reference;  // the ffmpeg tool's filter for the same picture
  QRect picture;          // where the window shows it
};

const TConversionCase kConversions[] = {
    {"Plain", "crop-conv-plain.mkv", "-f lavfi -i testsrc2=duration=1:size=640x480:rate=10 -c:v ffv1", false,
     320, 240, "crop=320:240:100:80", QRect(0, 0, 279, 209)},
    // Stored 640 x 480 with a quarter turn: shown 480 x 640, and the user frames that.
    {"Turned90", "crop-conv-turned.mp4",
     "-f lavfi -i testsrc2=duration=1:size=640x480:rate=10 -c:v mpeg4 -q:v 1", true, 320, 240,
     "crop=320:240:100:80", QRect(61, 0, 157, 209)},
    // Pixels twice as wide as high: 320 x 240 stored pixels are shown 640 x 240.
    {"WidePixels", "crop-conv-wide.mkv",
     "-f lavfi -i testsrc2=duration=1:size=640x480:rate=10,setsar=2 -c:v ffv1", false, 640, 240,
     "crop=320:240:100:80,scale=640:240", QRect(0, 52, 280, 105)},
};

class CropConversion : public CropWindow, public ::testing::WithParamInterface<TConversionCase> {
 protected:
  static void SetUpTestSuite() {
    CropWindow::SetUpTestSuite();
    vm::MainThread();
    std::string error;
    ASSERT_TRUE(vm::LoadAVLib(vm::kTranscoderLibs, vmtest::LibAVDir(), error)) << error;
  }
};

double Psnr(const std::string& output, const std::string& source, const std::string& reference) {
  std::string log;
  vmtest::Run("ffmpeg -v info -nostats -i '" + output + "' -i '" + source + "' -lavfi '[1:v]" + reference +
                  "[ref];[0:v][ref]psnr' -f null - 2>&1 | grep -o 'average:[0-9.inf]*'",
              &log);
  const std::size_t colon = log.find(':');
  if (colon == std::string::npos) return 0;
  const std::string value = log.substr(colon + 1);
  return value.rfind("inf", 0) == 0 ? 100 : std::atof(value.c_str());
}

TEST_P(CropConversion, TheConversionKeepsWhatTheUserFramed) {
  const TConversionCase& c = GetParam();
  std::string source = vmtest::Generate(c.source, c.make);
  if (c.turn)
    source = vmtest::Generate(std::string("turned-") + c.source,
                              "-i '" + source + "' -c copy -metadata:s:v rotate=90");
  vm::TAVProbe probe;
  std::string error;
  ASSERT_TRUE(vm::DescribeFile(probe, source, entry, error)) << error;
  probe.Close();
  vm::InitNewEntry(entry, source, 7);
  entry.ProfileName = "AVI";
  entry.State = "Ready";
  entry.Extension = ".avi";
  entry.VideoEncoder = "mpeg4";
  entry.VideoBitrate = 20'000'000;
  entry.Width = 1280;
  entry.Height = 720;

  ASSERT_TRUE(Open(source));
  EXPECT_EQ(window.Image32->PictureRect(), c.picture);
  SetEdges(100, 80, 420, 320);
  const QString shown = window.OutputSize->text();
  window.Button_OK->click();
  entry.CropOn = true;  // as the main window does after OK

  const auto run = vmtest::ConvertEntry(entry, vmtest::ScratchDir(std::string("crop-conv-") + c.name));
  ASSERT_EQ(run.Problem(), "");
  const vm::TOutputOptions& record = run.Output;

  std::string size;
  vmtest::Run("ffprobe -v error -select_streams v -show_entries stream=width,height -of csv=p=0 '" +
                  record.FileName + "'",
              &size);
  EXPECT_EQ(size, std::to_string(c.width) + "," + std::to_string(c.height) + "\n");
  // The window said so before converting.
  EXPECT_EQ(shown.toStdString(),
            "Output size: " + std::to_string(c.width) + " x " + std::to_string(c.height));
  EXPECT_GT(Psnr(record.FileName, source, c.reference), 30) << record.FileName;
  // Framing ten pixels off is plainly worse: the check sees a wrong crop.
  EXPECT_LT(Psnr(record.FileName, source,
                 "crop=320:240:110:80" + std::string(c.width == 640 ? ",scale=640:240" : "")),
            25);
}

INSTANTIATE_TEST_SUITE_P(Sources, CropConversion, ::testing::ValuesIn(kConversions),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
