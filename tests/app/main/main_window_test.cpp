/*
 * Tests the program's window set from creation to closing: CreateAppWindows gets a prepared
 * program folder and a RecordingSink, then the tests check the main window's start-up state, its
 * menus, help links, closing logic, layout, focus chain and start-day count. Each test makes its
 * own folder through vmtest::MakeProgramFolder, whose two flags decide whether the libraries and
 * the catalogue are present. Warnings are read back from the sink as strings. A test that replaces
 * the global shell sets it back to null at its end, so later tests get the default.
 */
#include "app/main/main_window.h"

#include <gtest/gtest.h>

#include <QActionGroup>
#include <QComboBox>
#include <QHeaderView>
#include <QScrollBar>
#include <QStyle>
#include <algorithm>
#include <fstream>

#include "app/main/program.h"
#include "app_test_support.h"
#include "engine/ffmpeg_loader.h"
#include "platform/fake_shell.h"
#include "platform/shell.h"
#include "service/preferences_window.h"
#include "service/update/update_schedule.h"

namespace {

using vmtest::RecordingShell;

// Fixture for every test in this file; the sink passed to CreateAppWindows collects the warning
// texts, which the tests compare as strings.
class MainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vmtest::AppForWindows();
    // Unloading the player libraries first means each test starts with them not loaded, whatever
    // an earlier test in the same process loaded.
    vm::TFFmpegLoader::Instance().Unload(vm::kPlayerLibs);
  }
  vmtest::RecordingSink sink_;
};

// Each window must be created once, in a fixed order, with the main window first and still hidden;
// the later checks read what the main window's FormCreate left behind.
TEST_F(MainWindowTest, WindowsAreCreatedOnceInTheirOrder) {
  const std::string dir = vmtest::MakeProgramFolder("app-windows", true, true);
  auto windows = vm::CreateAppWindows({dir, &sink_});
  EXPECT_TRUE(sink_.warnings.empty());
  EXPECT_FALSE(windows->Form1->TerminateRequested());
  // Twelve names in creation order; adding a window to CreateAppWindows or moving one changes this
  // list.
  EXPECT_EQ(windows->CreationOrder,
            (std::vector<std::string>{"TForm1", "TForm_Convert", "TForm_seting", "TForm_effect",
                                      "TForm_SavePro", "TForm_clip", "TForm_Preferences", "TForm_info",
                                      "Tlogo_flash", "TForm_About", "TForm_crop", "TForm_Update"}));
  EXPECT_FALSE(windows->Form1->isVisible());
  // The preferences window is a child of the main window, so Qt destroys it with the main window.
  EXPECT_EQ(windows->Form_Preferences->parent(), windows->Form1.get());
  // FormCreate: the output folder from Setup.ini's default, the list empty and covered.
  EXPECT_EQ(windows->Form1->video_name1->text().toStdString(), dir + "Output");
  EXPECT_EQ(windows->Form1->Tree1->model()->rowCount(), 0);
  // A fixed place for the logo over the empty list; a layout change that moves it fails here.
  EXPECT_EQ(windows->Form1->MAIN_LOGO->pos(), QPoint(299, 23));
  EXPECT_EQ(windows->Form1->Tree1->model()->headerData(4, Qt::Horizontal).toString(), "Estimated Size");
  // -1 is the state before any run has started; the closing test below relies on this starting
  // value.
  EXPECT_EQ(windows->Form1->ConversionState(), -1);
  EXPECT_FALSE(windows->Form1->Timer_close->isActive());
  EXPECT_EQ(windows->Form1->Timer_close->interval(), 1000);
}

// A folder made without the libraries: start-up stops after the main window, with exactly one
// warning and no other window created.
TEST_F(MainWindowTest, MissingLibrariesEndTheStartWithOneMessage) {
  const std::string dir = vmtest::MakeProgramFolder("app-no-libav", false, true);
  auto windows = vm::CreateAppWindows({dir, &sink_});
  EXPECT_TRUE(windows->Form1->TerminateRequested());
  EXPECT_EQ(sink_.warnings, std::vector<std::string>{"Can not find required files, please reinstall!"});
  EXPECT_EQ(windows->CreationOrder, std::vector<std::string>{"TForm1"});
  // The rest of FormCreate was skipped.
  EXPECT_TRUE(windows->Form1->video_name1->text().isEmpty());
}

// Without the catalogue only the number of warnings is checked, not their text.
TEST_F(MainWindowTest, MissingCatalogueEndsTheStartWithOneMessage) {
  const std::string dir = vmtest::MakeProgramFolder("app-no-format", true, false);
  auto windows = vm::CreateAppWindows({dir, &sink_});
  EXPECT_TRUE(windows->Form1->TerminateRequested());
  EXPECT_EQ(sink_.warnings.size(), 1u);
}

// The After-done menu and the preferences combo box follow each other both ways: triggering
// AfterDone1 sets index 1, and choosing index 5 in the combo box checks AfterDone5 and unchecks
// AfterDone1.
TEST_F(MainWindowTest, AfterDoneMenuAndPreferencesStayInStep) {
  const std::string dir = vmtest::MakeProgramFolder("app-after-done", true, true);
  auto windows = vm::CreateAppWindows({dir, &sink_});
  vm::TForm1& main = *windows->Form1;
  main.Action("AfterDone1")->trigger();  // "Exit"
  EXPECT_EQ(windows->Form_Preferences->AfterDone(), 1);
  EXPECT_EQ(windows->Form_Preferences->findChild<QComboBox*>("ComboBox1")->currentText(), "Exit");
  windows->Form_Preferences->findChild<QComboBox*>("ComboBox1")->setCurrentIndex(5);
  EXPECT_TRUE(main.Action("AfterDone5")->isChecked());
  EXPECT_FALSE(main.Action("AfterDone1")->isChecked());
  // remove('&') drops the mnemonic marker from the menu text before comparing.
  EXPECT_EQ(main.Action("AfterDone5")->text().remove('&'), "Shut Down");
}

TEST_F(MainWindowTest, HelpMenuOpensHelpPageLinksAndMail) {
  const std::string dir = vmtest::MakeProgramFolder("app-help", true, true);
  auto shell = std::make_shared<RecordingShell>();
  // A RecordingShell takes the place of the shell, so the four help actions record what they would
  // open, in trigger order.
  vm::SetShell(shell);
  auto windows = vm::CreateAppWindows({dir, &sink_});
  for (const char* name : {"Help2", "HomePage1", "ProductPage1", "Email1"})
    windows->Form1->Action(name)->trigger();
  ASSERT_EQ(shell->opened.size(), 4u);
  EXPECT_EQ(shell->opened[0], dir + "Help.html");
  // rfind(prefix, 0) == 0 tests that the string starts with the prefix; only the scheme of the
  // links is checked, not the rest.
  EXPECT_EQ(shell->opened[1].rfind("https://", 0), 0u);
  EXPECT_EQ(shell->opened[2].rfind("https://", 0), 0u);
  EXPECT_EQ(shell->opened[3].rfind("MAILTO:", 0), 0u);
  // Restoring the default shell keeps the recorder from reaching later tests.
  vm::SetShell(nullptr);
}

TEST_F(MainWindowTest, ClosingStopsTheEngineOnlyAfterARunStarted) {
  const std::string dir = vmtest::MakeProgramFolder("app-close", true, true);
  auto windows = vm::CreateAppWindows({dir, &sink_});
  vm::TForm1& main = *windows->Form1;
  int muted = 0, stopped = 0;
  // The first handler counts every close; the second, which stops the engine, must not run while
  // the state is still -1 and must run once after SetConversionState(0).
  main.SetCloseHandlers(
      [&] { ++muted; },
      [&] {
        ++stopped;
        throw std::runtime_error("engine would not stop");  // swallowed: the window still closes
      });
  main.show();
  main.close();
  EXPECT_EQ(muted, 1);
  EXPECT_EQ(stopped, 0) << "no run since start-up";
  main.show();
  // State 0 stands for a run having started; Timer_close is started and its handler called
  // directly instead of waiting out its 1000 ms interval.
  main.SetConversionState(0);
  main.Timer_close->start();
  main.Timer_closeTimer();  // what the timer does when it fires
  EXPECT_FALSE(main.isVisible());
  EXPECT_EQ(stopped, 1);
  // After stopping the engine the handler also puts the state back to -1.
  EXPECT_EQ(main.ConversionState(), -1);
}

}  // namespace

namespace {

// A catalogue that exists but is malformed gives one warning that starts with the reinstall
// message and a newline and then names the file and the failing line.
TEST_F(MainWindowTest, MalformedCatalogueNamesTheFileAndLine) {
  const std::string dir = vmtest::MakeProgramFolder("app-bad-format", true, false);
  std::ofstream(dir + "format.dat") << "<?xml version=\"1.0\"?>\nnot a profile header\n</Product>\n";
  auto windows = vm::CreateAppWindows({dir, &sink_});
  EXPECT_TRUE(windows->Form1->TerminateRequested());
  ASSERT_EQ(sink_.warnings.size(), 1u);
  EXPECT_EQ(sink_.warnings[0].rfind("Can not find required files, please reinstall!\n", 0), 0u)
      << sink_.warnings[0];
  EXPECT_NE(sink_.warnings[0].find("format.dat, line 2"), std::string::npos) << sink_.warnings[0];
}

// At its default size every column of the list shows, "States" with room for its texts.
TEST_F(MainWindowTest, EveryColumnShowsAtTheDefaultSize) {
  const std::string dir = vmtest::MakeProgramFolder("app-columns", true, true);
  auto windows = vm::CreateAppWindows({dir, &sink_});
  vm::TForm1& main = *windows->Form1;
  // One short clip is added so the list has a row whose texts take room in each column.
  main.Tree1->AddFiles({QString::fromStdString(vmtest::Generate(
      "app-columns.avi", "-f lavfi -i testsrc=duration=1:size=160x120:rate=25 -c:v mpeg4"))});
  main.show();
  // processEvents lets the shown window lay itself out before any width is read.
  QApplication::processEvents();
  QHeaderView* header = main.Tree1->header();
  // A horizontal scroll maximum of zero means the header's sections fit the viewport.
  EXPECT_EQ(main.Tree1->horizontalScrollBar()->maximum(), 0)
      << "sections " << header->length() << " in " << main.Tree1->viewport()->width();
  // The viewport width minus a vertical scroll bar's width, as if one were showing.
  const int visible =
      main.Tree1->viewport()->width() - main.Tree1->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  // Room for "States" and its longest text even beside a vertical scroll bar; stretched, the
  // column does not shrink below the default section size.
  const int states = 5;
  // "States" is column 5; it needs the width of "Converting" plus 8 pixels, but never less than
  // the header's default or minimum section size, e.g. a 70-pixel text gives 78 unless the default
  // section size is larger.
  const int needed = std::max({header->fontMetrics().horizontalAdvance("Converting") + 8,
                               header->defaultSectionSize(), header->minimumSectionSize()});
  EXPECT_LE(header->sectionViewportPosition(states) + needed, visible);
  // The file name gives way last: it shows whole beside a long profile name.
  EXPECT_GE(main.Tree1->columnWidth(0),
            static_cast<const QAbstractItemView*>(main.Tree1)->sizeHintForColumn(0));
  EXPECT_LE(main.width(), 1024) << "fits a small screen";
  main.close();
}

// Enlarged, the list takes the room, the preview grows at its aspect and the right-hand
// controls stay at the edge; the size and place are there again at the next start.
TEST_F(MainWindowTest, TheListTakesTheRoomAndTheWindowKeepsItsPlace) {
  // Two creations on the same folder: the first resizes, moves and closes the window; the second
  // must come back with that size and place.
  const std::string dir = vmtest::MakeProgramFolder("app-resize", true, true);
  const QString clip = QString::fromStdString(
      vmtest::Generate("app-columns.avi", "-f lavfi -i testsrc=duration=1:size=160x120:rate=25 -c:v mpeg4"));
  // The window grows by 400 by 330 pixels from the size it first showed at.
  const QSize grow(400, 330);
  QSize small;
  {
    auto windows = vm::CreateAppWindows({dir, &sink_});
    vm::TForm1& main = *windows->Form1;
    main.Tree1->AddFiles({clip});
    main.show();
    QApplication::processEvents();
    small = main.size();
    const QRect list = main.Tree1->geometry();
    const QRect preview = main.Panel1->geometry();
    const int name = main.Tree1->columnWidth(0);
    main.resize(small + grow);
    QApplication::processEvents();
    // The list takes all of the extra height and at least half of the extra width, and its right
    // edge moves by the whole 400.
    EXPECT_EQ(main.Tree1->height(), list.height() + grow.height());
    EXPECT_GE(main.Tree1->width(), list.width() + grow.width() / 2);
    EXPECT_EQ(main.Tree1->geometry().right(), list.right() + grow.width());
    EXPECT_GT(main.Tree1->columnWidth(0), name) << "the file name takes the room";
    for (int c = 0; c < main.Tree1->model()->columnCount(); ++c)
      EXPECT_GE(main.Tree1->columnWidth(c),
                static_cast<const QAbstractItemView*>(main.Tree1)->sizeHintForColumn(c))
          << "column " << c << " whole";
    EXPECT_EQ(main.Tree1->horizontalScrollBar()->maximum(), 0);
    EXPECT_GT(main.Panel1->width(), preview.width());
    // The preview's width over height stays within 0.01 of its starting ratio while it grows.
    EXPECT_NEAR(double(main.Panel1->width()) / main.Panel1->height(),
                double(preview.width()) / preview.height(), 0.01);
    EXPECT_LT(main.Panel1->geometry().right(), main.Tree1->x());
    EXPECT_LE(main.GlimButton_open->geometry().bottom(), main.Tree1->geometry().bottom());
    const QRect run = main.GlimButton_RUN->geometry(), open = main.bsSkinButton1->geometry();
    // After the resize the run button's right edge sits 11 pixels and the open button's bottom 9
    // pixels inside the central widget.
    EXPECT_EQ(run.x() + run.width(), main.centralWidget()->width() - 11);
    EXPECT_EQ(open.y() + open.height(), main.centralWidget()->height() - 9);
    // Moved to (40, 30) before closing; the second start must read this place back.
    main.move(40, 30);
    main.close();
  }
  // New windows on the same folder: their size and place come from the first window's close.
  auto windows = vm::CreateAppWindows({dir, &sink_});
  vm::TForm1& main = *windows->Form1;
  main.show();
  QApplication::processEvents();
  EXPECT_EQ(main.size(), small + grow);
  EXPECT_EQ(main.pos(), QPoint(40, 30));
  // A resize below the minimum is held at the size first shown, which is therefore the window's
  // minimum size.
  main.resize(100, 100);  // never smaller than where every control fits
  EXPECT_EQ(main.size(), small);
  main.close();
}

// The image buttons are buttons for the keyboard too: focus in a sensible order, a tooltip.
TEST_F(MainWindowTest, ImageButtonsTakeTheFocusInOrderAndSayWhatTheyDo) {
  const std::string dir = vmtest::MakeProgramFolder("app-focus", true, true);
  auto windows = vm::CreateAppWindows({dir, &sink_});
  vm::TForm1& main = *windows->Form1;
  // Each of these ten image buttons must accept Tab focus and carry a tooltip.
  for (vm::TGlimButton* b :
       {main.GlimButton_add, main.GlimButton_ADD1, main.GlimButton_remove, main.GlimButton_RUN,
        main.GlimButton5, main.GlimButton_play, main.GlimButton_pause, main.GlimButton_stop,
        main.GlimButton_shot, main.GlimButton_open}) {
    EXPECT_TRUE(b->focusPolicy() & Qt::TabFocus) << b->objectName().toStdString();
    EXPECT_FALSE(b->toolTip().isEmpty()) << b->objectName().toStdString();
  }
  // Tab from the list reaches the add and run buttons before the output folder.
  std::vector<QWidget*> order;
  // Walks the focus chain from the list until it comes back to the list; the 100 cap ends the walk
  // if it never does.
  for (QWidget* w = main.Tree1->nextInFocusChain(); w != main.Tree1 && order.size() < 100;
       w = w->nextInFocusChain())
    order.push_back(w);
  // A widget's place in the walk, or order.size() when it is not in the chain.
  const auto at = [&](QWidget* w) { return std::find(order.begin(), order.end(), w) - order.begin(); };
  EXPECT_LT(at(main.GlimButton_ADD1), at(main.button_effect));
  EXPECT_LT(at(main.button_effect), at(main.button_merge));
  EXPECT_LT(at(main.button_merge), at(main.GlimButton_RUN));
  EXPECT_LT(at(main.GlimButton_RUN), at(main.Video_size));
  EXPECT_LT(at(main.Video_size), at(main.GlimButton5));
  EXPECT_LT(at(main.GlimButton5), at(main.bsSkinButton1));
  // This last check also proves bsSkinButton1 is in the chain, since a widget not found would get
  // order.size().
  EXPECT_LT(at(main.bsSkinButton1), static_cast<long>(order.size()));
}

// Showing, hiding and showing again must record the start day once: a fresh TSetupIni on the
// folder reads a count of 1 and today's date from UpdateToday.
TEST_F(MainWindowTest, ShowingTheMainWindowCountsTheStartDayOnce) {
  const std::string dir = vmtest::MakeProgramFolder("app-update-day", true, true);
  auto windows = vm::CreateAppWindows({dir, &sink_});
  windows->Form1->show();
  windows->Form1->hide();
  windows->Form1->show();
  const vm::TSetupIni setup(dir);
  EXPECT_EQ(setup.DateCount(), 1);
  EXPECT_EQ(setup.Date(), vm::UpdateToday());
  // The update check object must exist once the main window has been shown.
  EXPECT_TRUE(windows->UpdateCheck != nullptr);
  windows->Form1->hide();
}

}  // namespace
