// The clip window from the main window's "Clip" command, with the real player on SDL's dummy
// sound: typed times, marker drags, section play, OK and Cancel on the entry, the picture of
// turned and anamorphic sources, and a conversion of the chosen section in both clip modes.
#include <gtest/gtest.h>

#include <QEventLoop>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>
#include <cstdlib>
#include <filesystem>

#include "app/main/app_test_support.h"
#include "app/main/clip_command.h"
#include "app/main/program.h"
#include "app/main/qt_main_thread.h"
#include "common/main_thread.h"
#include "common/text_format.h"
#include "core/catalogue/apply_profile.h"
#include "core/jobs/job_queue.h"
#include "editors/clip/clip_window.h"
#include "service/player_view.h"
#include "support/entry_conversion.h"
#include "support/widget_actions.h"

namespace {

// Clip times in this window are whole microseconds, so 1.5 s is 1'500'000.
constexpr std::int64_t kSecond = 1'000'000;

std::string Source() {
  // Eight seconds of a 160x120 test picture at 25 frame/s with a 440 Hz tone, as mpeg4 and mp2 in
  // AVI; -shortest ends the file when the shorter stream ends.
  return vmtest::Generate("clip-window.avi",
                          "-f lavfi -i testsrc=duration=8:size=160x120:rate=25 -f lavfi -i "
                          "sine=frequency=440:duration=8:sample_rate=44100 -c:v mpeg4 -c:a mp2 -shortest");
}

using vmtest::Click;
using vmtest::RunUntil;

// The text is set first and then the OK button beside the edit is clicked, so the window's own
// check of the typed time runs; the tests then read the edit back to see whether the time was
// taken or put back.
void Type(QLineEdit* edit, QPushButton* ok, const char* text) {
  edit->setText(text);
  ok->click();
}

void Mouse(QWidget* w, QEvent::Type type, QPoint global) {
  // The point is given in global coordinates and mapped here, because a dragged marker moves under
  // the cursor and a fixed local point would drift with it.
  const QPoint local = w->mapFromGlobal(global);
  // Press and move carry the left button as held, but the release reports no button held, as real
  // events do.
  QMouseEvent event(type, local, global, Qt::LeftButton,
                    type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(w, &event);
}

// Drags a marker by dx pixels in steps, as a hand would: the cursor moves, the marker follows.
void Drag(QWidget* marker, int dx) {
  // The grab point is kept in global coordinates, so every later move is measured from where the
  // drag began rather than from the marker's new place.
  const QPoint from = marker->mapToGlobal(QPoint(4, 6));
  Mouse(marker, QEvent::MouseButtonPress, from);
  const int step = dx > 0 ? 10 : -10;
  // Moves go in 10-pixel steps short of dx: dx = 30 gives moves at 10 and 20, dx = -99 gives -10
  // to -90, and dx = 10 gives none.
  for (int moved = step; std::abs(moved) < std::abs(dx); moved += step)
    Mouse(marker, QEvent::MouseMove, from + QPoint(moved, 0));
  // The last move lands exactly on dx, so a distance that is not a multiple of 10, such as -99,
  // still arrives.
  Mouse(marker, QEvent::MouseMove, from + QPoint(dx, 0));
  Mouse(marker, QEvent::MouseButtonRelease, from + QPoint(dx, 0));
}

// The result is in microseconds despite the name, or -1 when the text does not parse, so callers
// can skip a label that shows no time.
std::int64_t Seconds(const QString& text) {
  std::int64_t us = 0;
  return vm::ParseClipTime(text.toStdString(), us) ? us : -1;
}

class ClipWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vmtest::AppForWindows();
    vm::SetMainThread(std::make_shared<vm::TQtMainThread>());
    // Each test gets a program folder named after itself, so stored settings from one test cannot
    // leak into another.
    dir = vmtest::MakeProgramFolder(
        "clip-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()), true, true);
    windows = vm::CreateAppWindows({dir, &sink});
    // This stops the test at setup if the main window asked to quit while it was being built.
    ASSERT_FALSE(windows->Form1->TerminateRequested());
    main = windows->Form1.get();
    window = windows->Form_clip;
    main->show();
  }
  void TearDown() override {
    // The windows are released while the main-thread object is still set, and only then is it
    // cleared.
    windows.reset();
    vm::SetMainThread(nullptr);
  }
  void Add(const std::string& file) {
    main->Tree1->AddFiles({QString::fromStdString(file)});
    ASSERT_GE(main->Tree1->Tree().TopLevelCount(), 1);
    // The Clip command acts on the selected entry, so the last added file is selected. The first
    // test shows that nothing opens with no selection.
    main->Tree1->SelectNode(main->Tree1->Tree().TopLevel().back().get());
  }
  // Each test adds a single file, so the first top-level entry is that file.
  vm::TListNode& Node() { return *main->Tree1->Tree().TopLevel()[0]; }
  // The window's answer: what `act` does in it, then OK or Cancel.
  void Answer(std::function<void(vm::TForm_clip&)> act, bool ok) {
    // The hook replaces the modal showing with a scripted one. It counts each showing, runs `act`
    // and answers OK or Cancel, and the command gets back the window's result to decide whether to
    // store the section.
    windows->ClipCommand->ShowWindow = [this, act, ok](vm::TForm_clip& w) {
      ++shown;
      w.show();
      QCoreApplication::processEvents();  // a file that did not open closes the window here
      // When the window has already closed, `act` is not run at all; the test of the missing file
      // relies on this.
      if (!w.isVisible()) return w.result();
      if (act) act(w);
      (ok ? w.Button_OK : w.button_cancel)->click();
      return w.result();
    };
  }
  std::vector<std::string> ClipLines() {
    std::vector<std::string> lines;
    // There is no clip child until a section has been stored, and then the list is empty.
    // Otherwise each child's FileName holds one line, such as "StartTime = 00:00:01.500".
    const vm::TListNode* clip = main->Tree1->Tree().FindOption(&Node(), vm::kClipNode);
    if (clip)
      for (const auto& line : clip->Children()) lines.push_back(line->Data.FileName);
    return lines;
  }

  std::string dir;
  vmtest::RecordingSink sink;
  std::unique_ptr<vm::TAppWindows> windows;
  vm::TForm1* main = nullptr;
  vm::TForm_clip* window = nullptr;
  int shown = 0;
};

TEST_F(ClipWindowTest, OKUntouchedStoresTheWholeFileAndGivesThePlayerBack) {
  // A hook is needed even here, so that the count can prove the window was not shown.
  Answer(nullptr, true);
  main->Action("Clip1")->trigger();  // nothing selected yet: nothing happens
  EXPECT_EQ(shown, 0);
  Add(Source());
  std::int64_t duration = 0, k = 0;
  Answer(
      [&](vm::TForm_clip& w) {
        EXPECT_EQ(w.windowTitle(), "Clip");
        EXPECT_EQ(w.size(), QSize(440, 567));
        duration = w.Track().Duration();
        k = w.Track().PixelTime();
        EXPECT_EQ(w.Label7->text().toStdString(), vm::FormatTime(duration));
        // The markers start 399 pixels apart, at 22 and 421, so an untouched end is 399 pixel
        // steps of PixelTime each.
        EXPECT_EQ(w.GlimButton_start->x(), 22);
        EXPECT_EQ(w.GlimButoon_end->x(), 421);
        EXPECT_EQ(w.Image_clip->geometry(), QRect(28, 358, 395, 5));
        EXPECT_TRUE(w.GlimButton_play->isEnabled());
        EXPECT_FALSE(w.GlimButton_play1->isEnabled());  // the whole file is no section
        EXPECT_FALSE(w.GlimButton1->isEnabled());
        EXPECT_FALSE(w.GlimButton2->isEnabled());
        EXPECT_TRUE(w.SOUND_VOL->isEnabled());
      },
      true);
  main->button_clip->click();
  ASSERT_EQ(shown, 1);
  // The tolerance of 50 000 µs allows for the file's stream lengths not being exactly 8 s.
  EXPECT_NEAR(double(duration), 8.0 * kSecond, 50000);
  EXPECT_TRUE(Node().Data.ClipOn);
  EXPECT_EQ(Node().Data.ClipStart, 0);
  // OK with untouched markers stores the end as 399 × k, not the probed duration, but it lies
  // within 200 µs of the duration (checked below).
  EXPECT_EQ(Node().Data.ClipEnd, 399 * k);
  EXPECT_LT(std::abs(Node().Data.ClipEnd - duration), 200);
  EXPECT_EQ(ClipLines(), vm::ClipDetailLines(0, 399 * k));
  EXPECT_EQ(ClipLines()[0], "StartTime = 00:00:00.000");

  // The main window's preview has its player back.
  EXPECT_FALSE(window->isVisible());
  Click(main->GlimButton_play);
  // Only the main window's clock moves after its play button, while the closed clip window's clock
  // stays at zero: the player went back to the main window.
  ASSERT_TRUE(RunUntil([&] { return main->Label8->text() != "00:00:00.000"; }));
  EXPECT_EQ(window->Label8->text(), "00:00:00.000");
}

TEST_F(ClipWindowTest, TypedTimesCancelAndReopening) {
  Add(Source());
  Node().Data.ProfileName = "MP4";
  // These bitrates give the size estimate: (128 000 + 384 000) / 8 = 64 000 bytes/s, times 6 s is
  // 384 000 bytes, shown as "0.38 MB".
  Node().Data.AudioBitrate = 128000;
  Node().Data.VideoBitrate = 384000;
  Answer(
      [](vm::TForm_clip& w) {
        Type(w.Edit1, w.Button_start_OK, "0:0:1.5");
        // The typed "0:0:1.5" is taken and shown in the window's full form.
        EXPECT_EQ(w.Edit1->text(), "00:00:01.500");
        EXPECT_EQ(w.ClipStart(), 1'500'000);
        EXPECT_EQ(w.GlimButton_start->x(), w.Track().LeftOf(1'500'000));
        EXPECT_TRUE(w.GlimButton_play1->isEnabled());
        Type(w.Edit2, w.Button_end_OK, "0:0:1");  // before the start: put back
        EXPECT_EQ(w.Edit2->text().toStdString(), vm::FormatTime(w.Track().ClipEnd()));
        Type(w.Edit2, w.Button_end_OK, "0:0:99");  // past the file's end: put back
        EXPECT_EQ(w.Edit2->text().toStdString(), vm::FormatTime(w.Track().ClipEnd()));
        Type(w.Edit2, w.Button_end_OK, "00:00:07.500");
        Type(w.Edit1, w.Button_start_OK, "0:0:7.5");  // equal to the end: put back
        EXPECT_EQ(w.Edit1->text(), "00:00:01.500");
        // The start at 7.5 s equal to the end is refused, so the length stays 7.5 − 1.5 = 6 s.
        EXPECT_EQ(w.Label3->text(), "00:00:06.000");
      },
      true);
  // The pop-up's signal reaches the same hook as the button, so the count becomes 1.
  emit main->Tree1->AddClipRequested();  // the pop-up's "Add Clip"
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(Node().Data.ClipStart, 1'500'000);
  EXPECT_EQ(Node().Data.ClipEnd, 7'500'000);
  EXPECT_EQ(ClipLines(), (std::vector<std::string>{"StartTime = 00:00:01.500", "EndTime   = 00:00:07.500",
                                                   "TotalTime = 00:00:06.000"}));
  EXPECT_EQ(Node().Data.EstimatedSize, "0.38 MB");  // 6 s at 64 000 bytes/s

  // Reopened, it shows the stored section; Cancel after moving keeps it.
  Answer(
      [](vm::TForm_clip& w) {
        EXPECT_EQ(w.Edit1->text(), "00:00:01.500");
        EXPECT_EQ(w.Edit2->text(), "00:00:07.500");
        EXPECT_EQ(w.GlimButoon_end->x(), w.Track().LeftOf(7'500'000));
        Drag(w.GlimButton_start, 30);
        Type(w.Edit2, w.Button_end_OK, "0:0:4");
      },
      false);
  main->button_clip->click();
  EXPECT_EQ(shown, 2);
  EXPECT_EQ(Node().Data.ClipStart, 1'500'000);
  EXPECT_EQ(Node().Data.ClipEnd, 7'500'000);
  // After the reopening and Cancel, the entry still has one child, the clip node: reopening adds
  // no second one.
  EXPECT_EQ(main->Tree1->Tree().TopLevel()[0]->Children().size(), 1u);
}

TEST_F(ClipWindowTest, AFileThePlayerCannotOpenClosesTheWindowAndChangesNothing) {
  const std::string copy = vmtest::ScratchDir("clip-gone") + "gone.avi";
  // The file is copied, added to the list and then deleted, so the list holds a path the player
  // cannot open.
  std::filesystem::copy_file(Source(), copy);
  Add(copy);
  std::filesystem::remove(copy);
  bool acted = false;
  Answer([&](vm::TForm_clip&) { acted = true; }, true);
  main->button_clip->click();
  EXPECT_EQ(shown, 1);
  EXPECT_FALSE(acted);
  EXPECT_FALSE(window->isVisible());
  EXPECT_FALSE(Node().Data.ClipOn);
  EXPECT_TRUE(Node().Children().empty());
}

TEST_F(ClipWindowTest, ClosingTheMainWindowClosesTheClipWindowFirst) {
  Add(Source());
  // Play is started inside the window, then the main window closes while the clip window is still
  // up.
  windows->ClipCommand->ShowWindow = [this](vm::TForm_clip& w) {
    w.show();
    Click(w.GlimButton_play);
    main->close();  // as a termination signal does
    EXPECT_FALSE(w.isVisible());
    return w.result();
  };
  main->button_clip->click();
  EXPECT_TRUE(Node().Children().empty());
  // A stream index of -1 means the main window's player has nothing open any more.
  EXPECT_EQ(main->FFPlayer.VideoStreamIndex(), -1);  // stopped before the main window goes
}

TEST_F(ClipWindowTest, MarkerDragsMapPixelsToTimes) {
  Add(Source());
  Answer(
      [](vm::TForm_clip& w) {
        const std::int64_t k = w.Track().PixelTime();
        Drag(w.GlimButton_start, 100);
        // Dragging by 100 moves the marker from 22 to 122, so the start becomes 100 pixel steps,
        // 100 × k.
        EXPECT_EQ(w.GlimButton_start->x(), 122);
        EXPECT_EQ(w.ClipStart(), 100 * k);
        EXPECT_EQ(w.Edit1->text().toStdString(), vm::FormatTime(100 * k));
        Drag(w.GlimButoon_end, -99);
        // 421 − 99 = 322, which is 300 pixels after the start position 22, so the end becomes 300
        // × k and the length 200 × k.
        EXPECT_EQ(w.GlimButoon_end->x(), 322);
        EXPECT_EQ(w.ClipEnd(), 300 * k);
        EXPECT_EQ(w.Label3->text().toStdString(), vm::FormatTime(200 * k));
        EXPECT_EQ(w.Image_clip->geometry(), QRect(128, 358, 196, 5));
        Drag(w.GlimButton_start, 400);  // stops 7 pixels short of the end marker
        // Dragged 400 from 122, the start marker would reach 522, but it stops at 315, seven
        // pixels before the end marker at 322.
        EXPECT_EQ(w.GlimButton_start->x(), 315);
        Click(w.GlimButton_play1);
        w.Button_reset->click();
        EXPECT_EQ(w.GlimButton_start->x(), 22);
        EXPECT_EQ(w.GlimButoon_end->x(), 421);
        EXPECT_EQ(w.ClipEnd(), 399 * k);
      },
      true);
  main->button_clip->click();
  EXPECT_EQ(shown, 1);
}

TEST_F(ClipWindowTest, PlaySectionPausesAtTheEndMarkerEachTime) {
  Add(Source());
  Answer(
      [](vm::TForm_clip& w) {
        Type(w.Edit1, w.Button_start_OK, "0:0:1");
        Type(w.Edit2, w.Button_end_OK, "0:0:2");
        for (int round = 0; round < 2; ++round) {
          SCOPED_TRACE(round);
          Click(w.GlimButton_play1);
          EXPECT_TRUE(w.PlayingClip());
          // `lowest` records the earliest position seen. The wait ends only once playing was seen
          // before 2 s, so the run began at the section's start, and then the window paused at or
          // past 2 s.
          std::int64_t lowest = INT64_MAX;
          ASSERT_TRUE(RunUntil([&] {
            const std::int64_t at = Seconds(w.Label8->text());
            if (at >= 0) lowest = std::min(lowest, at);
            return lowest < 2 * kSecond && w.GlimButton_play->isEnabled() && at >= 2 * kSecond;
          }));
          EXPECT_TRUE(w.GlimButton_play->isEnabled());
          EXPECT_FALSE(w.GlimButton_pause->isEnabled());
          // Paused at the first report at or after the end, long before the file's end at 8 s
          // (reports come a few frames apart, further on a busy machine).
          EXPECT_LT(Seconds(w.Label8->text()), 4 * kSecond) << w.Label8->text().toStdString();
          // Set start here is refused at the end, set end here is offered.
          EXPECT_FALSE(w.GlimButton1->isEnabled());
          EXPECT_TRUE(w.GlimButton2->isEnabled());
        }
      },
      false);
  main->button_clip->click();
  EXPECT_EQ(shown, 1);
}

// A key frame only at the start, as a camera's long groups of pictures give.
std::string FewKeyFrames() {
  // With -g 250 at 25 frame/s a key frame could come only every 10 s, so in 8 s only the first
  // picture is one.
  return vmtest::Generate("clip-few-keys.mp4",
                          "-f lavfi -i testsrc=duration=8:size=160x120:rate=25 -f lavfi -i "
                          "sine=frequency=440:duration=8:sample_rate=44100 -c:v libx264 -preset ultrafast "
                          "-g 250 -keyint_min 250 -sc_threshold 0 -pix_fmt yuv420p -c:a aac -shortest");
}

void Key(QWidget* w, int key) {
  // Only a key press is sent; the bar is expected to act on the press.
  QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
  QCoreApplication::sendEvent(w, &event);
}

TEST_F(ClipWindowTest, PlaySectionStartsAtItsStartOnAFileWithFewKeyFrames) {
  Add(FewKeyFrames());
  Answer(
      [](vm::TForm_clip& w) {
        Type(w.Edit1, w.Button_start_OK, "0:0:4");
        Type(w.Edit2, w.Button_end_OK, "0:0:5");
        const QString before = w.Label8->text();
        Click(w.GlimButton_play1);
        // The first position told after the click is the section's start, not the file's.
        ASSERT_TRUE(RunUntil([&] { return w.Label8->text() != before; }));
        // On this file a seek to 4 s cannot start from a key frame near 4 s, yet the first shown
        // time must be at least 4 s.
        EXPECT_GE(Seconds(w.Label8->text()), 4 * kSecond) << w.Label8->text().toStdString();
        ASSERT_TRUE(RunUntil([&] { return w.GlimButton_play->isEnabled(); }));
        EXPECT_GE(Seconds(w.Label8->text()), 5 * kSecond);
        EXPECT_LT(Seconds(w.Label8->text()), 7 * kSecond) << w.Label8->text().toStdString();
      },
      false);
  main->button_clip->click();
  EXPECT_EQ(shown, 1);
}

// A click on the bar jumps there; with the bar focused the keys move the play position and
// Space plays and pauses.
TEST_F(ClipWindowTest, ThePositionBarSeeksFromAClickAndFromKeys) {
  Add(FewKeyFrames());
  Answer(
      [](vm::TForm_clip& w) {
        QSlider* bar = w.bsSkinSlider2;
        ASSERT_TRUE(bar->isEnabled());
        const QPoint at = bar->mapToGlobal(QPoint(bar->width() * 3 / 4, bar->height() / 2));
        Mouse(bar, QEvent::MouseButtonPress, at);
        Mouse(bar, QEvent::MouseButtonRelease, at);
        ASSERT_GT(bar->value(), vm::TForm_clip::kSliderMax / 2);
        // The clicked time is the duration scaled by the bar's value over kSliderMax, at about 3/4
        // of the file.
        const std::int64_t clicked = w.Track().Duration() * bar->value() / vm::TForm_clip::kSliderMax;
        const auto near = [&](std::int64_t want) {
          const std::int64_t shown = Seconds(w.Label8->text());
          // Pictures last 40 000 µs at 25 frame/s, so the shown time is the start of the picture
          // whose span holds `want`.
          return shown <= want && want - shown < 40000;  // the picture whose time span holds it
        };
        ASSERT_TRUE(RunUntil([&] { return near(clicked); })) << w.Label8->text().toStdString();
        EXPECT_TRUE(w.GlimButton_play->isEnabled());  // still paused
        const struct {
          int key;
          std::int64_t to;
        } keys[] = {{Qt::Key_Left, 1}, {Qt::Key_Home, 0}, {Qt::Key_Right, 5 * kSecond}};
        bar->setFocus();
        for (const auto& k : keys) {
          SCOPED_TRACE(k.key);
          const std::int64_t from = Seconds(w.Label8->text());
          const std::int64_t want = k.to == 1 ? from - 5 * kSecond : k.to;
          Key(bar, k.key);
          // The wait is for the picture start at or before the target: 5 000 000 % 40 000 is 0, so
          // Right waits for exactly 5 s.
          ASSERT_TRUE(RunUntil([&] { return Seconds(w.Label8->text()) == want - want % 40000; }))
              << w.Label8->text().toStdString();
        }
        Key(bar, Qt::Key_Space);
        // Space on the focused bar starts play, which enables pause; the second Space pauses
        // again.
        ASSERT_TRUE(RunUntil([&] { return w.GlimButton_pause->isEnabled(); }));
        Key(bar, Qt::Key_Space);
        ASSERT_TRUE(RunUntil([&] { return w.GlimButton_play->isEnabled(); }));
      },
      false);
  main->button_clip->click();
  EXPECT_EQ(shown, 1);
}

struct ShapeCase {
  const char* name;
  const char* args;
  // These are the expected sizes of the picture drawn in the 400 x 300 panel.
  int width, height;  // shown in the 400 x 300 panel
};

class ClipWindowShape : public ClipWindowTest, public ::testing::WithParamInterface<ShapeCase> {};

TEST_P(ClipWindowShape, ThePanelShowsThePictureAsItIsSeen) {
  const ShapeCase c = GetParam();
  std::string args = c.args;
  // "{wide}" is six characters long and is replaced by the quoted path of a 320x180 file. The
  // turned case copies that file with a 90-degree rotation, so it is shown 180 x 320 and fits the
  // panel as 168 x 300 (300 × 180 / 320 = 168.75).
  if (const auto at = args.find("{wide}"); at != std::string::npos)
    args.replace(at, 6,
                 "'" +
                     vmtest::Generate("clip-wide.mp4",
                                      "-f lavfi -i testsrc=duration=1:size=320x180:rate=25 -c:v mpeg4") +
                     "'");
  Add(vmtest::Generate(c.name, args));
  Answer(
      [&](vm::TForm_clip& w) {
        // The picture arrives after the window is shown, so the test waits for the view to hold an
        // image.
        ASSERT_TRUE(RunUntil([&] { return w.View->Image() != nullptr; }));
        const auto image = w.View->Image();
        EXPECT_NEAR(image->Width, c.width, 2);
        EXPECT_NEAR(image->Height, c.height, 2);
      },
      false);
  main->button_clip->click();
  EXPECT_EQ(shown, 1);
}

// The anamorphic case, 352x288 marked 16:9, fits the panel as 400 wide and 400 × 9 / 16 = 225
// high, matched within 2 pixels as 224. The suffix from index 5 names the cases "turned" and
// "anamor".
INSTANTIATE_TEST_SUITE_P(
    Shapes, ClipWindowShape,
    ::testing::Values(ShapeCase{"clip-turned.mp4", "-i {wide} -c copy -metadata:s:v rotate=90", 168, 300},
                      ShapeCase{
                          "clip-anamorphic.mp4",
                          "-f lavfi -i testsrc=duration=1:size=352x288:rate=25 -vf setdar=16/9 -c:v mpeg4",
                          400, 224}),
    [](const auto& info) { return std::string(info.param.name).substr(5, 6); });

// Accuracy (true) seeks in the output, Speed (false) in the input.
class ClipConversion : public ClipWindowTest, public ::testing::WithParamInterface<bool> {};

TEST_P(ClipConversion, TheOutputLastsTheSection) {
  Add(Source());
  vm::TTree& entry = Node().Data;
  const auto& profiles = main->Catalogue().FormatList();
  int index = -1;
  // The first .mp4 profile that suits the entry is used, and the search stops once one is found.
  for (std::size_t i = 0; i < profiles.size() && index < 0; ++i)
    if (profiles[i].Extension == ".mp4" && vm::ProfileSuitsEntry(entry, profiles[i])) index = int(i);
  ASSERT_GE(index, 0);
  vm::ApplyProfileToEntry(entry, profiles[std::size_t(index)], index);
  Answer(
      [](vm::TForm_clip& w) {
        // The section is 2.5 s to 5.5 s, so the output should last 3 s.
        Type(w.Edit1, w.Button_start_OK, "0:0:2.5");
        Type(w.Edit2, w.Button_end_OK, "0:0:5.5");
      },
      true);
  main->button_clip->click();
  ASSERT_TRUE(entry.ClipOn);

  const auto run = vmtest::ConvertEntry(
      entry, vmtest::ScratchDir(GetParam() ? "clip-accuracy" : "clip-speed"), GetParam());
  ASSERT_EQ(run.Problem(), "");
  ASSERT_EQ(run.Ends.size(), 2u);
  const vm::TOutputOptions& record = run.Output;

  std::string text;
  ASSERT_EQ(
      vmtest::Run("ffprobe -v error -show_entries format=duration -of csv=p=0 '" + record.FileName + "'",
                  &text),
      0);
  EXPECT_NEAR(std::atof(text.c_str()), 3.0, 0.04) << record.FileName;  // one frame at 25 frame/s
}

// Test names become "Accuracy" for true and "Speed" for false.
INSTANTIATE_TEST_SUITE_P(Modes, ClipConversion, ::testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "Accuracy" : "Speed"); });

}  // namespace
