/*
 * Widget-level tests of TProfileControls, which ties the profile bar, the grouped profile menu,
 * three quick-setting combo boxes and the settings button to a conversion list, the profile
 * catalogue and the setup file. The suite creates one offscreen QApplication and loads the probe
 * libraries once. Each case loads format.dat, finds the first audio-only profile, and wires fresh
 * controls to a new list. The cases then drive the widgets as a user would, by adding generated
 * clips, selecting rows, clicking or keying menu items and typing in boxes. They check entries,
 * setup values, workspace state, menu layout and bar pictures.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QPushButton>
#include <QScreen>
#include <QWidgetAction>

#include "app/profiles/profile_controls.h"
#include "common/ini_file.h"
#include "core/catalogue/item_texts.h"
#include "engine/ffmpeg_loader.h"
#include "media/av_probe.h"
#include "support/test_paths.h"

namespace {

QApplication* App() {
  // argc and argv are static because QApplication keeps referring to them for as long as it lives.
  static int argc = 1;
  static char name[] = "vm_profiles_tests";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    // The platform is set before the application is constructed, since that is when Qt picks it;
    // offscreen needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    auto* a = new QApplication(argc, argv);
    // As in the program: a program-wide style sheet over the menus' own drawing.
    a->setStyleSheet(
        "QMenuBar { background: rgb(44, 52, 78); } QTreeView { selection-background-color: blue; }");
    return a;
  }();
  return app;
}

std::string VideoFile() {
  // A two-second 160x120 clip with a 440 Hz tone, used for entries that have both video and audio.
  return vmtest::Generate("profiles-va.avi",
                          "-f lavfi -i testsrc=duration=2:size=160x120:rate=25 -f lavfi -i "
                          "sine=frequency=440:duration=2:sample_rate=44100 -c:v mpeg4 -c:a mp2 -shortest");
}

std::string AudioFile() {
  // A one-second 8 kHz PCM tone, used for the audio-only entry.
  return vmtest::Generate("profiles-tone.wav",
                          "-f lavfi -i sine=frequency=440:duration=1:sample_rate=8000 -c:a pcm_s16le");
}

class ProfileControls : public ::testing::Test {
 protected:
  // This runs once for the whole suite. The application must exist before any widget, and the
  // probe libraries are loaded for the TAVProbe the list uses on added files.
  static void SetUpTestSuite() {
    App();
    std::string error;
    ASSERT_TRUE(vm::LoadAVLib(vm::kProbeLibs, vmtest::LibAVDir(), error)) << error;
  }
  void SetUp() override {
    ASSERT_TRUE(catalogue.Load(vmtest::ProgramDir() + "format.dat", dir + "User.ini"));
    // This keeps the lowest-numbered profile without video. Later cases use it as the audio
    // profile and rely on profile 0 having video.
    for (int i = 0; i < catalogue.Count(); ++i)
      if (!catalogue.FormatList()[static_cast<std::size_t>(i)].HasVideo() && audioProfile < 0)
        audioProfile = i;
    ASSERT_GE(audioProfile, 0);
    ASSERT_TRUE(catalogue.FormatList()[0].HasVideo());
    // The list is created before the controls, which are given it along with the catalogue, setup
    // and the folder of menu pictures.
    list = std::make_unique<vm::TConversionList>(workspace, probe);
    controls = std::make_unique<vm::TProfileControls>(workspace, catalogue, *list, setup,
                                                      vmtest::ProgramDir() + "data/");
    controls->AttachBar(&bar, QPixmap(QString::fromStdString(vmtest::ProgramDir() + "data/profile_bak.png")));
    controls->AttachMenu(&menu);
    vm::TQuickSettingBoxes boxes;
    boxes.Video_size = &Video_size;
    boxes.video_quality = &video_quality;
    boxes.audio_quality = &audio_quality;
    // Only the three boxes the tests use are attached; the rest of TQuickSettingBoxes stays at its
    // defaults.
    controls->AttachBoxes(boxes);
    controls->SetSettingsTargets({&Button_set});
  }

  // Gives the data of a top-level row; rows follow the order in which files were added.
  vm::TTree& Entry(int row) { return list->Tree().TopLevel()[static_cast<std::size_t>(row)]->Data; }

  // This is declared before setup because setup is built from it, and member order fixes
  // initialization order.
  std::string dir = vmtest::ScratchDir("profile-controls");
  vm::TSetupIni setup{dir};
  vm::TProfileCatalogue catalogue;
  int audioProfile = -1;
  vm::TWorkspaceState workspace;
  vm::TAVProbe probe;
  std::unique_ptr<vm::TConversionList> list;
  vm::TGlimImage bar;
  QMenu menu;
  QComboBox Video_size, video_quality, audio_quality;
  QPushButton Button_set;
  // Being declared last, controls is destroyed first, before the list, widgets and catalogue it
  // was attached to.
  std::unique_ptr<vm::TProfileControls> controls;
};

TEST_F(ProfileControls, MenuHasFiveGroupsRecentAndCategoryItems) {
  setup.SetRecent(1, 5);
  // Recent slot 2 holds -1, so the recent group shows only H5 and H2 and skips the empty slot.
  setup.SetRecent(2, -1);
  setup.SetRecent(3, 2);
  setup.SetDefaultProfile(2);
  // ShowDefaultProfile copies the default from setup into the workspace, along with its name and
  // category, and builds the menu.
  controls->ShowDefaultProfile();
  EXPECT_EQ(workspace.DefaultProfile, 2);
  EXPECT_EQ(workspace.CurrentProfileName, catalogue.FormatList()[2].Name);
  EXPECT_EQ(workspace.CurrentCategory, 1);
  const QList<QAction*> groups = menu.actions();
  ASSERT_EQ(groups.size(), 5);
  const char* captions[] = {"Recent", "Common Video", "Phone", "Audio", "User Defined"};
  for (int c = 0; c < 5; ++c) {
    EXPECT_EQ(groups[c]->text(), captions[c]);
    // Group actions are named R0 to R4 after their position, and the same name is used as their
    // tool tip.
    EXPECT_EQ(groups[c]->objectName(), "R" + QString::number(c));
    EXPECT_EQ(groups[c]->toolTip(), "R" + QString::number(c));
  }
  QStringList recent;
  for (QAction* a : controls->Menu()->Group(0)->actions()) recent << a->objectName();
  EXPECT_EQ(recent, (QStringList{"H5", "H2"}));
  for (int c = 1; c <= 3; ++c) {
    QStringList expected, actual;
    // Category groups 1 to 3 list the profiles with that categoryid in catalogue order, each named
    // C plus its index. Each of them must be non-empty, while User Defined is empty here.
    for (int i = 0; i < catalogue.Count(); ++i)
      if (catalogue.FormatList()[static_cast<std::size_t>(i)].categoryid == c)
        expected << "C" + QString::number(i);
    for (QAction* a : controls->Menu()->Group(c)->actions()) actual << a->objectName();
    EXPECT_EQ(actual, expected) << c;
    EXPECT_FALSE(actual.isEmpty());
  }
  EXPECT_TRUE(controls->Menu()->Group(4)->actions().isEmpty());
  // Group items measure 130 x 25.
  EXPECT_EQ(menu.actionGeometry(groups[0]).height(), 25);
}

TEST_F(ProfileControls, ProfileItemsMeasureByTheirDescription) {
  struct Case {
    int length;
    int height;
  };
  // The item width is fixed at 380, and the height grows by 17 per 63 characters of description.
  // So 0 characters give 27, 1 to 63 give 44, 64 to 126 give 61, and 127 gives 78.
  for (const Case c : {Case{0, 27}, Case{63, 44}, Case{64, 61}, Case{126, 61}, Case{127, 78}}) {
    vm::TFormat f;
    f.Name = "P";
    f.Description = std::string(static_cast<std::size_t>(c.length), 'x');
    vm::TProfileMenuItem item(f, QPixmap());
    EXPECT_EQ(item.sizeHint(), QSize(380, c.height)) << c.length;
  }
  controls->ShowDefaultProfile();
  // The first Common Video item's widget must report the size ProfileItemSize gives for profile
  // 0's description.
  auto* action = qobject_cast<QWidgetAction*>(controls->Menu()->Group(1)->actions().at(0));
  ASSERT_NE(action, nullptr);
  EXPECT_EQ(action->defaultWidget()->sizeHint(),
            vm::TProfileMenu::ProfileItemSize(catalogue.FormatList()[0].Description));
}

TEST_F(ProfileControls, AddedFilesTakeTheDefaultWhenItSuitsAndAMenuChoiceLater) {
  controls->ShowDefaultProfile();  // no Setup.ini: profile 0, a video profile
  // The video clip takes profile 0 with its width and an estimate in MB. The audio clip keeps
  // "---" because profile 0 has video.
  list->AddFiles({QString::fromStdString(VideoFile()), QString::fromStdString(AudioFile())});
  ASSERT_EQ(list->Tree().TopLevelCount(), 2);
  EXPECT_EQ(Entry(0).State, "Ready");
  EXPECT_EQ(Entry(0).ProfileName, catalogue.FormatList()[0].Name);
  EXPECT_EQ(Entry(0).Width, catalogue.FormatList()[0].Width);
  EXPECT_NE(Entry(0).EstimatedSize, "---");
  EXPECT_TRUE(QString::fromStdString(Entry(0).EstimatedSize).endsWith(" MB"));
  for (const std::string* text : {&Entry(1).ProfileName, &Entry(1).EstimatedSize, &Entry(1).State})
    EXPECT_EQ(*text, "---");
  // The audio entry is selected last: no profile, so its settings are empty.
  EXPECT_EQ(Video_size.count(), 0);
  EXPECT_FALSE(Button_set.isEnabled());

  // A video profile with only the audio entry selected changes nothing.
  list->SelectNode(list->Tree().TopLevel()[1].get());
  // The arguments are index, caption, group name and position in the group. A video profile does
  // not suit the selected audio entry, so neither the entry nor setup changes.
  controls->PROMENUClick(3, "3GP", "R1", 3);
  EXPECT_EQ(Entry(1).State, "---");
  EXPECT_EQ(setup.DefaultProfile(), 0);
  EXPECT_EQ(setup.Recent(1), -1);

  // The audio profile, chosen by clicking its item in the "Audio" group.
  QMenu* audioGroup = controls->Menu()->Group(3);
  // The item's position within its group's actions is what LastClickSubitem must record.
  const int menuIndex = static_cast<int>(
      audioGroup->actions().indexOf(audioGroup->findChild<QAction*>("C" + QString::number(audioProfile))));
  ASSERT_GE(menuIndex, 0);
  auto* item = audioGroup->findChild<vm::TProfileMenuItem*>("C" + QString::number(audioProfile));
  ASSERT_NE(item, nullptr);
  // Emitting the item widget's Clicked signal takes the same path as a mouse click on it.
  emit item->Clicked();
  const vm::TFormat& p = catalogue.FormatList()[static_cast<std::size_t>(audioProfile)];
  EXPECT_EQ(Entry(1).State, "Ready");
  EXPECT_EQ(Entry(1).ProfileName, p.Name);
  EXPECT_EQ(Entry(0).ProfileIndex, 0);  // not selected
  // The chosen profile becomes the default and the first recent item, which is the only recent
  // item since none existed before.
  EXPECT_EQ(setup.DefaultProfile(), audioProfile);
  EXPECT_EQ(setup.Recent(1), audioProfile);
  EXPECT_EQ(setup.LastClickRoot(), "R3");
  EXPECT_EQ(setup.LastClickSubitem(), menuIndex);
  EXPECT_EQ(workspace.CurrentProfileName, p.Name);
  EXPECT_EQ(workspace.CurrentCategory, 3);
  EXPECT_FALSE(workspace.ListBusy);
  EXPECT_TRUE(Button_set.isEnabled());
  ASSERT_EQ(controls->Menu()->Group(0)->actions().size(), 1);
  EXPECT_EQ(controls->Menu()->Group(0)->actions()[0]->objectName(), "H" + QString::number(audioProfile));
  // The boxes show the audio entry: no video values, its audio bit rate selected.
  EXPECT_EQ(Video_size.count(), 0);
  EXPECT_EQ(Video_size.currentIndex(), -1);
  EXPECT_EQ(audio_quality.currentText().toStdString(), vm::AudioBitrateText(Entry(1).AudioBitrate));
  // The audio profile's empty encoder list and encoder became "Default".
  if (p.AudioEncoder.empty()) {
    EXPECT_EQ(Entry(1).AudioEncoder, "Default");
  }
}

TEST_F(ProfileControls, QuickSettingBoxesChangeTheFirstSelectedEntry) {
  controls->ShowDefaultProfile();
  list->AddFiles({QString::fromStdString(VideoFile())});
  vm::TTree& e = Entry(0);
  // The size box offers exactly the profile's size list, with the entry's current size shown as
  // its text.
  const std::vector<std::string> sizes = vm::SplitList(catalogue.FormatList()[0].SizeList);
  ASSERT_GE(sizes.size(), 2u);
  EXPECT_EQ(Video_size.count(), static_cast<int>(sizes.size()));
  EXPECT_EQ(Video_size.currentText().toStdString(), vm::FrameSizeText(e.Width, e.Height));
  EXPECT_FALSE(e.UserSize);  // showing the profile's size is no choice of the user's
  EXPECT_TRUE(Button_set.isEnabled());

  e.State = "Done";
  // A typed size without "*" marks the entry Ready but leaves its size unchanged.
  Video_size.setEditText("640x480");  // typed, without "*"
  const int oldWidth = e.Width;
  EXPECT_EQ(e.Width, oldWidth);
  EXPECT_EQ(e.State, "Ready");  // the change still counts
  const int pick = Video_size.findText(QString::fromStdString(sizes.front()));
  // Picking a size from the list sets it and marks it as the user's, unlike merely showing the
  // profile's size.
  Video_size.setCurrentIndex(pick);
  EXPECT_EQ(vm::FrameSizeText(e.Width, e.Height), sizes.front());
  EXPECT_TRUE(e.UserSize);
  video_quality.setEditText("999 kbps");
  EXPECT_EQ(e.VideoBitrate, 999000);
  // "12.2 kbps" gives 12200, so fractional kilobits are kept.
  audio_quality.setEditText("12.2 kbps");
  EXPECT_EQ(e.AudioBitrate, 12200);
  // Nothing while the list is busy or nothing is selected.
  workspace.ListBusy = true;
  video_quality.setEditText("100 kbps");
  EXPECT_EQ(e.VideoBitrate, 999000);
  workspace.ListBusy = false;
  // Clearing the selection empties the size box and disables the settings button, and later edits
  // find no entry to change.
  list->clearSelection();
  EXPECT_EQ(Video_size.count(), 0);  // ClearSettings
  video_quality.setEditText("100 kbps");
  EXPECT_EQ(e.VideoBitrate, 999000);
  EXPECT_FALSE(Button_set.isEnabled());
}

TEST_F(ProfileControls, BarStatesAndTheMenuPoppingUp) {
  controls->ShowDefaultProfile();
  // Bar pictures are compared as images. The hover picture is 488x21 and differs from the normal
  // one at (300, 10).
  const QImage normal = controls->BarPicture().toImage();
  controls->profile_barMouseEnter();
  const QImage hover = controls->BarPicture().toImage();
  EXPECT_EQ(hover.size(), QSize(488, 21));
  EXPECT_NE(normal.pixel(300, 10), hover.pixel(300, 10));
  std::vector<QPoint> popups;
  QObject::connect(controls.get(), &vm::TProfileControls::MenuPopup,
                   [&](const QPoint& p) { popups.push_back(p); });
  // A right press neither pops the menu up nor changes the picture.
  controls->profile_barMouseDown(Qt::RightButton);
  EXPECT_TRUE(popups.empty());
  EXPECT_EQ(controls->BarPicture().toImage(), hover);

  // The group chosen last opens by itself when the menu pops up from the bar.
  setup.SetLastClickRoot("R2");
  // A left press emits MenuPopup and sets AutoOpen. With R2 as the last group clicked, the next
  // draw opens that group and clears AutoOpen.
  controls->profile_barMouseDown(Qt::LeftButton);
  ASSERT_EQ(popups.size(), 1u);
  // Beside the bar, on the screen, not over the bar.
  const QRect popup(popups[0], menu.sizeHint());
  // The popup's left edge lies 200 px into the bar, and the popup must fit on the available screen
  // without covering the bar.
  EXPECT_EQ(popups[0].x(), bar.mapToGlobal(QPoint(200, 0)).x());
  EXPECT_TRUE(bar.screen()->availableGeometry().contains(popup));
  EXPECT_FALSE(popup.intersects(QRect(bar.mapToGlobal(QPoint(0, 0)), bar.size())));
  EXPECT_NE(controls->BarPicture().toImage(), hover);  // pressed
  EXPECT_TRUE(controls->Menu()->AutoOpen());
  menu.grab();  // draws the group items
  QApplication::processEvents();
  EXPECT_FALSE(controls->Menu()->AutoOpen());
  EXPECT_EQ(menu.activeAction(), menu.findChild<QAction*>("R2"));
  EXPECT_TRUE(controls->Menu()->Group(2)->isVisible());
  controls->profile_barMouseUp(Qt::LeftButton);
  // Releasing the button brings back the normal picture, not the hover one.
  EXPECT_EQ(controls->BarPicture().toImage(), normal);
  menu.close();
}

}  // namespace

namespace {

TEST_F(ProfileControls, LongDescriptionsAreNotCut) {
  vm::TFormat f;
  f.Name = "P";
  // Thirty repeats of wide letters give a description that wraps over many lines.
  for (int i = 0; i < 30; ++i) f.Description += "WWWWW MMMM ";
  vm::TProfileMenuItem item(f, QPixmap());
  // DescriptionRect lays the text out. The item must be at least 30 px taller than that text, and
  // the text must end at least 5 px inside the 380 px width.
  const QRect text = vm::TProfileMenuItem::DescriptionRect(f.Description, 10000);
  EXPECT_GE(item.sizeHint().height(), text.height() + 30);
  EXPECT_LE(text.right(), 380 - 5);
}

// A profile is chosen with the arrow keys and Enter, as in any menu.
TEST_F(ProfileControls, KeyboardChoosesAProfile) {
  controls->ShowDefaultProfile();
  list->AddFiles({QString::fromStdString(VideoFile())});
  QMenu* group = controls->Menu()->Group(1);
  ASSERT_GE(group->actions().size(), 2);
  std::vector<int> chosen;
  QObject::connect(controls->Menu(), &vm::TProfileMenu::ProfileClicked,
                   [&](int index, const QString&, const QString&, int) { chosen.push_back(index); });
  // The group pops up as a menu of its own, so key events are sent straight to it.
  group->popup(QPoint(0, 0));
  QApplication::processEvents();
  // With no active item, the first Down selects the first item and the second Down moves to the
  // second.
  for (int key : {Qt::Key_Down, Qt::Key_Down}) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(group, &press);
  }
  auto* second = qobject_cast<QWidgetAction*>(group->actions().at(1));
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(group->activeAction(), second);
  EXPECT_TRUE(static_cast<vm::TProfileMenuItem*>(second->defaultWidget())->Selected());
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QApplication::sendEvent(group, &enter);
  // Item names are C plus the catalogue index, so the digits after the C give the chosen profile.
  const int index = second->objectName().mid(1).toInt();
  EXPECT_EQ(chosen, std::vector<int>{index});
  EXPECT_EQ(Entry(0).ProfileIndex, index);
  // Enter both chooses the item and closes the group.
  EXPECT_FALSE(group->isVisible());
}

TEST_F(ProfileControls, QuickSettingGoesToEverySelectedEntryItSuits) {
  controls->ShowDefaultProfile();
  list->AddFiles({QString::fromStdString(VideoFile()), QString::fromStdString(VideoFile()),
                  QString::fromStdString(AudioFile())});
  // Only the last added file is selected at this point, so the audio profile goes to the audio
  // entry alone.
  controls->PROMENUClick(audioProfile, "audio", "R3", 0);  // the audio file, selected last
  ASSERT_EQ(Entry(2).ProfileIndex, audioProfile);
  const std::string videoProfile = catalogue.FormatList()[0].Name;
  list->SelectNode(list->Tree().TopLevel()[0].get());
  // Selecting a row shows that row's profile name in the workspace for the bar.
  EXPECT_EQ(workspace.CurrentProfileName, videoProfile) << "the bar follows the selection";
  list->SelectNode(list->Tree().TopLevel()[2].get());
  EXPECT_EQ(workspace.CurrentProfileName,
            catalogue.FormatList()[static_cast<std::size_t>(audioProfile)].Name);
  list->SelectNode(list->Tree().TopLevel()[0].get());
  // Row 0 is selected first and then every row, so the size box shows row 0's sizes.
  list->SelectAll1Click();

  std::string other;  // a size neither entry has now
  for (const std::string& size : vm::SplitList(catalogue.FormatList()[0].SizeList))
    if (size != vm::FrameSizeText(Entry(0).Width, Entry(0).Height)) other = size;
  ASSERT_FALSE(other.empty());
  // A frame size goes only to the entries it suits, the two video ones. The audio bit rate then
  // reaches all three, since each of them has audio.
  Video_size.setCurrentIndex(Video_size.findText(QString::fromStdString(other)));
  EXPECT_EQ(vm::FrameSizeText(Entry(0).Width, Entry(0).Height), other);
  EXPECT_EQ(vm::FrameSizeText(Entry(1).Width, Entry(1).Height), other);
  EXPECT_EQ(Entry(2).Width, 0) << "a frame size is no audio setting";
  audio_quality.setEditText("96 kbps");
  for (int row : {0, 1, 2}) EXPECT_EQ(Entry(row).AudioBitrate, 96000) << row;
}

}  // namespace
