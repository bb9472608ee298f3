// The profile settings window on the main window: every setting goes to the first selected
// entry at once, Cancel and "Default", the main window's boxes in step, and "Save as".
#include <gtest/gtest.h>

#include <QAction>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>

#include "app/main/program.h"
#include "app_test_support.h"
#include "common/text_format.h"
#include "core/catalogue/apply_profile.h"
#include "core/catalogue/estimated_size.h"
#include "core/catalogue/item_texts.h"
#include "core/jobs/job_builder.h"
#include "editors/settings/save_profile_window.h"
#include "editors/settings/settings_window.h"
#include "engine/audio_track_numbers.h"

namespace {

// A one-second 160x120 clip at 25 fps with MPEG-4 video and an MP2 tone, always made under the
// fixed name settings-a.avi.
std::string Clip() {
  return vmtest::Generate("settings-a.avi",
                          "-f lavfi -i testsrc=duration=1:size=160x120:rate=25 -f lavfi -i "
                          "sine=frequency=440:duration=1:sample_rate=44100 -c:v mpeg4 -c:a mp2 -shortest");
}

// Reads the whole file as bytes, so a User.ini can be compared before and after a save; a file
// that cannot be opened reads as an empty string.
std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The entry's value of one setting as the box's items write it.
using TValueText = std::function<std::string(const vm::TTree&)>;

// Pairs a combo box's object name with a function that writes the entry's matching field as the
// box's item text, so one loop can drive every box and check what the entry holds afterwards.
struct TBoxCase {
  const char* box;
  TValueText value;
};

// The ten boxes the tests drive by object name, each with the entry field it edits; aspect is
// compared as the raw string the entry keeps.
const TBoxCase kBoxCases[] = {
    {"Video_size1", [](const vm::TTree& e) { return vm::FrameSizeText(e.Width, e.Height); }},
    {"video_quality1", [](const vm::TTree& e) { return vm::VideoBitrateText(e.VideoBitrate); }},
    {"Video_Encoder", [](const vm::TTree& e) { return vm::EncoderText(e.VideoEncoder); }},
    {"Video_FrameRate", [](const vm::TTree& e) { return vm::FrameRateText(e.FrameRate); }},
    {"AspectRatio", [](const vm::TTree& e) { return e.Aspect; }},
    {"audio_quality1", [](const vm::TTree& e) { return vm::AudioBitrateText(e.AudioBitrate); }},
    {"Audio_SampleRate", [](const vm::TTree& e) { return vm::SampleRateText(e.SampleRate); }},
    {"Channels", [](const vm::TTree& e) { return vm::ChannelsText(e.Channels); }},
    {"Audio_Encoder", [](const vm::TTree& e) { return vm::EncoderText(e.AudioEncoder); }},
    {"Audio_Volume",
     [](const vm::TTree& e) {
       // A volume of -1 means the original volume is kept; any other volume shows as its decimal
       // text, so 50 becomes "50".
       return e.Volume == -1 ? std::string("Keep original volume") : std::to_string(e.Volume);
     }},
};

// Open builds the program windows in a fresh program folder and replaces the settings window's
// warning and Save-as dialog hooks, so nothing modal stops a test. warnings collects every
// message. answers is a queue of names to type into the save dialog, one per call. presets records
// the name the dialog was prefilled with on each call.
class ProfileSettingsTest : public ::testing::Test {
 protected:
  // A non-empty userIni is written as the folder's User.ini before the windows are created, so its
  // saved profiles are in the catalogue from the start.
  void Open(const std::string& name, const std::string& userIni = "") {
    vmtest::AppForWindows();
    dir = vmtest::MakeProgramFolder(name, true, true);
    if (!userIni.empty()) std::ofstream(dir + "User.ini") << userIni;
    windows = vm::CreateAppWindows({dir, &sink});
    // A start that asks to terminate leaves no main window worth testing.
    ASSERT_FALSE(windows->Form1->TerminateRequested());
    main = windows->Form1.get();
    settings = windows->Form_seting;
    ASSERT_NE(settings, nullptr);
    settings->Warn = [this](const std::string& text) { warnings.push_back(text); };
    // Runs in place of the Save-as dialog. It records the prefilled name, then returns Rejected
    // when no answer is left. Otherwise it types the next answer, removes it from the queue and
    // returns Accepted.
    settings->ExecSavePro = [this] {
      presets.push_back(windows->Form_SavePro->Edit1->text().toStdString());
      if (answers.empty()) return static_cast<int>(QDialog::Rejected);
      windows->Form_SavePro->Edit1->setText(QString::fromStdString(answers.front()));
      answers.erase(answers.begin());
      return static_cast<int>(QDialog::Accepted);
    };
  }
  // Adds count copies of the test clip in one call and requires exactly one top-level entry per
  // file.
  void AddClips(int count) {
    QStringList files;
    for (int i = 0; i < count; ++i) files << QString::fromStdString(Clip());
    main->Tree1->AddFiles(files);
    ASSERT_EQ(main->Tree1->Tree().TopLevelCount(), count);
  }
  // The reference points into the list's tree, so changes the settings window makes are seen
  // through it directly.
  vm::TTree& Entry(int row) { return main->Tree1->Tree().TopLevel()[static_cast<std::size_t>(row)]->Data; }
  QComboBox* Box(const char* name) { return settings->findChild<QComboBox*>(name); }
  // Profiles are addressed by their index in the catalogue's format list; a newly saved profile is
  // appended at index Count() before the save.
  const vm::TFormat& Profile(int index) {
    return main->Catalogue().FormatList()[static_cast<std::size_t>(index)];
  }
  // Selecting a node changes which entry the settings window and the main window's boxes work on.
  void Select(int row) {
    main->Tree1->SelectNode(main->Tree1->Tree().TopLevel()[static_cast<std::size_t>(row)].get());
  }

  std::string dir;
  vmtest::RecordingSink sink;
  std::unique_ptr<vm::TAppWindows> windows;
  vm::TForm1* main = nullptr;
  vm::TForm_seting* settings = nullptr;
  std::vector<std::string> warnings, answers, presets;
};

TEST_F(ProfileSettingsTest, AdvancedAndTheMenuItemOpenTheWindowForTheSelectedEntry) {
  Open("settings-open");
  // The Advanced button and the ProfileSettings1 menu action stay disabled while the list has no
  // entries.
  QAction* menuItem = main->Action("ProfileSettings1");
  EXPECT_FALSE(main->Button_set->isEnabled());
  EXPECT_FALSE(menuItem->isEnabled());
  AddClips(1);
  EXPECT_TRUE(main->Button_set->isEnabled());
  EXPECT_TRUE(menuItem->isEnabled());
  EXPECT_EQ(settings->windowTitle(), "Profile settings");
  EXPECT_EQ(settings->size(), QSize(482, 386));  // with the copy choice and the target below the groups
  EXPECT_FALSE(settings->Norm->isVisibleTo(settings));

  const vm::TFormat& p = Profile(Entry(0).ProfileIndex);
  bool shown = false;
  // Clicking Advanced does not return until the window closes, so the checks are queued on a
  // zero-delay timer that runs while the window is open. OK then closes it.
  QTimer::singleShot(0, settings, [&] {
    shown = settings->isVisible();
    // Each box holds one item per element of the profile's list string, with the profile's own
    // value selected.
    EXPECT_EQ(settings->Video_size1->count(), static_cast<int>(vm::SplitList(p.SizeList).size()));
    EXPECT_EQ(settings->Video_size1->currentText().toStdString(), vm::FrameSizeText(p.Width, p.Height));
    EXPECT_EQ(settings->Video_FrameRate->count(), static_cast<int>(vm::SplitList(p.FrameRateList).size()));
    EXPECT_EQ(settings->Video_FrameRate->currentText().toStdString(), vm::FrameRateText(p.Frame_Rate));
    EXPECT_EQ(settings->Channels->currentText().toStdString(), vm::ChannelsText(p.Channels));
    EXPECT_EQ(settings->AspectRatio->currentText(), "Auto");
    EXPECT_EQ(settings->Audio_Volume->currentText(), "Keep original volume");
    EXPECT_TRUE(settings->bsSkinButton3->isEnabled()) << "a built-in profile may be saved";
    settings->Button_OK->click();
  });
  main->Button_set->click();
  EXPECT_TRUE(shown);
  // Opening the window leaves the first entry as the list's current entry.
  EXPECT_EQ(main->Tree1->CurrentEntry(), &Entry(0));

  shown = false;
  // This time Cancel closes the window opened from the menu action.
  QTimer::singleShot(0, settings, [&] {
    shown = settings->isVisible();
    settings->bsSkinButton2->click();
  });
  menuItem->trigger();
  EXPECT_TRUE(shown);

  // Without a selection the window is not opened.
  main->Tree1->clearSelection();
  EXPECT_FALSE(main->Button_set->isEnabled());
  // FormActivate loads the first selected entry into the window and reports whether there was one.
  // The later tests call it directly to fill the boxes without showing the window.
  EXPECT_FALSE(settings->FormActivate());
  // "Advanced" follows the selection back.
  Select(0);
  EXPECT_TRUE(main->Button_set->isEnabled());
  EXPECT_TRUE(menuItem->isEnabled());
}

TEST_F(ProfileSettingsTest, EverySettingGoesToTheEntryAtOnceWithItsEstimate) {
  Open("settings-each");
  AddClips(1);
  vm::TTree& e = Entry(0);
  // The newly added entry is selected, so FormActivate finds it.
  ASSERT_TRUE(settings->FormActivate());
  int changes = 0;
  for (const TBoxCase& c : kBoxCases) {
    SCOPED_TRACE(c.box);
    QComboBox* box = Box(c.box);
    ASSERT_NE(box, nullptr);
    ASSERT_GT(box->count(), 0);
    // Shown as the entry has it (an empty aspect is "Auto").
    EXPECT_EQ(box->currentText().toStdString(), c.value(e).empty() ? "Auto" : c.value(e));
    // Walks every other item from the last one down. Before each change the entry is marked Done,
    // so each change must set it back to Ready and recompute its estimate.
    for (int i = box->count() - 1; i >= 0; --i) {
      if (i == box->currentIndex()) continue;
      e.State = "Done";
      box->setCurrentIndex(i);
      ++changes;
      EXPECT_EQ(c.value(e), box->itemText(i).toStdString());
      EXPECT_EQ(e.State, "Ready");
      EXPECT_EQ(e.EstimatedSize, vm::EstimatedSizeText(e));
    }
  }
  // More than 30 changes across the ten boxes show the boxes offered enough items for the loop to
  // prove something.
  EXPECT_GT(changes, 30);
  // The estimate follows the bit rates.
  settings->video_quality1->setCurrentIndex(0);
  settings->audio_quality1->setCurrentIndex(0);
  const std::string small = e.EstimatedSize;
  settings->video_quality1->setCurrentIndex(settings->video_quality1->count() - 1);
  EXPECT_NE(e.EstimatedSize, small);
  EXPECT_EQ(e.EstimatedSize, vm::EstimatedSizeText(e.Duration, e.AudioBitrate, e.VideoBitrate));
}

TEST_F(ProfileSettingsTest, CancelPutsBackTheCopyAndDefaultTheProfile) {
  Open("settings-cancel");
  AddClips(1);
  vm::TTree& e = Entry(0);
  // A copy of the entry as it was when the window opened, for comparing after Cancel.
  const vm::TTree before = e;
  ASSERT_TRUE(settings->FormActivate());
  for (const TBoxCase& c : kBoxCases) {
    QComboBox* box = Box(c.box);
    // Flips each box between its first two items, so every setting with a choice differs from
    // before; a box with a single item is left alone.
    if (box->count() > 1) box->setCurrentIndex(box->currentIndex() == 0 ? 1 : 0);
  }
  ASSERT_NE(e.VideoBitrate, before.VideoBitrate);
  ASSERT_NE(e.EstimatedSize, before.EstimatedSize);
  ASSERT_NE(e.Volume, -1);
  ASSERT_TRUE(settings->Subtitles_Keep->isChecked());
  settings->Subtitles_Keep->setChecked(false);
  ASSERT_TRUE(e.SubtitlesOff);
  // Cancel puts back every field of the entry, subtitles included, and refreshes the boxes from
  // it.
  settings->bsSkinButton2->click();
  EXPECT_FALSE(e.SubtitlesOff);
  EXPECT_TRUE(settings->Subtitles_Keep->isChecked());
  EXPECT_EQ(e.Width, before.Width);
  EXPECT_EQ(e.Height, before.Height);
  EXPECT_EQ(e.VideoBitrate, before.VideoBitrate);
  EXPECT_DOUBLE_EQ(e.FrameRate, before.FrameRate);
  EXPECT_EQ(e.SampleRate, before.SampleRate);
  EXPECT_EQ(e.AudioBitrate, before.AudioBitrate);
  EXPECT_EQ(e.Channels, before.Channels);
  EXPECT_EQ(e.VideoEncoder, before.VideoEncoder);
  EXPECT_EQ(e.AudioEncoder, before.AudioEncoder);
  EXPECT_EQ(e.EstimatedSize, before.EstimatedSize);
  EXPECT_EQ(e.Aspect, "Auto");
  EXPECT_EQ(e.Volume, -1);
  // Every box shows the restored entry, the main window's too.
  for (const TBoxCase& c : kBoxCases) EXPECT_EQ(Box(c.box)->currentText().toStdString(), c.value(e)) << c.box;
  EXPECT_EQ(main->video_quality->currentText().toStdString(), vm::VideoBitrateText(before.VideoBitrate));

  // An aspect and a volume chosen before stay through a Cancel, like everything else.
  ASSERT_TRUE(settings->FormActivate());
  settings->AspectRatio->setCurrentText("16:9");
  settings->Audio_Volume->setCurrentText("50");
  settings->Subtitles_Keep->setChecked(false);
  settings->Button_OK->click();
  ASSERT_TRUE(settings->FormActivate());
  settings->AspectRatio->setCurrentText("4:3");
  settings->Audio_Volume->setCurrentText("200");
  settings->bsSkinButton2->click();
  EXPECT_EQ(e.Aspect, "16:9");
  EXPECT_EQ(e.Volume, 50);
  EXPECT_TRUE(e.SubtitlesOff);
  EXPECT_EQ(settings->AspectRatio->currentText(), "16:9");
  EXPECT_EQ(settings->Audio_Volume->currentText(), "50");

  // "Default": the profile's values, whatever the entry had.
  ASSERT_TRUE(settings->FormActivate());
  settings->video_quality1->setCurrentIndex(settings->video_quality1->currentIndex() == 0 ? 1 : 0);
  settings->Video_size1->setCurrentIndex(settings->Video_size1->currentIndex() == 0 ? 1 : 0);
  // "Default" reloads the profile's values into the entry and the boxes. It clears the aspect,
  // volume and subtitle choices and recomputes the estimate from the profile's bitrates. The main
  // window's size box follows.
  settings->bsSkinButton1->click();
  const vm::TFormat& p = Profile(e.ProfileIndex);
  EXPECT_EQ(e.Width, p.Width);
  EXPECT_EQ(e.Height, p.Height);
  EXPECT_EQ(e.VideoBitrate, p.Video_Bitrate);
  EXPECT_EQ(e.AudioBitrate, p.Audio_Bitrate);
  EXPECT_DOUBLE_EQ(e.FrameRate, p.Frame_Rate);
  EXPECT_EQ(e.Aspect, "Auto");
  EXPECT_EQ(e.Volume, -1);
  EXPECT_FALSE(e.SubtitlesOff);
  EXPECT_TRUE(settings->Subtitles_Keep->isChecked());
  EXPECT_EQ(e.EstimatedSize, vm::EstimatedSizeText(e.Duration, p.Audio_Bitrate, p.Video_Bitrate));
  EXPECT_EQ(main->Video_size->currentText().toStdString(), vm::FrameSizeText(p.Width, p.Height));
  settings->Button_OK->click();
  // After "Default", OK keeps the profile's values rather than those the entry had before.
  EXPECT_EQ(e.VideoBitrate, p.Video_Bitrate) << "OK keeps what the window shows";
}

TEST_F(ProfileSettingsTest, TheWindowChangesOnlyTheFirstSelectedEntryAndStaysInStepWithTheMainBoxes) {
  Open("settings-step");
  AddClips(2);
  // Both entries are selected, but the window edits only the first selected one.
  main->Tree1->SelectAll1Click();
  ASSERT_TRUE(settings->FormActivate());
  const vm::TTree second = Entry(1);
  settings->video_quality1->setCurrentIndex(settings->video_quality1->currentIndex() == 0 ? 1 : 0);
  settings->Video_size1->setCurrentIndex(settings->Video_size1->currentIndex() == 0 ? 1 : 0);
  settings->audio_quality1->setCurrentIndex(settings->audio_quality1->currentIndex() == 0 ? 1 : 0);
  // Each change in the window's box is mirrored in the main window's box of the same role.
  EXPECT_EQ(main->video_quality->currentText(), settings->video_quality1->currentText());
  EXPECT_EQ(main->Video_size->currentText(), settings->Video_size1->currentText());
  EXPECT_EQ(main->audio_quality->currentText(), settings->audio_quality1->currentText());
  EXPECT_EQ(vm::VideoBitrateText(Entry(0).VideoBitrate),
            settings->video_quality1->currentText().toStdString());
  // The second entry is selected too, yet keeps its values.
  EXPECT_EQ(Entry(1).VideoBitrate, second.VideoBitrate);
  EXPECT_EQ(Entry(1).Width, second.Width);
  EXPECT_EQ(Entry(1).AudioBitrate, second.AudioBitrate);
  settings->Button_OK->click();

  // The main window's boxes move the window's twins.
  Select(0);
  main->Video_size->setCurrentIndex(main->Video_size->currentIndex() == 0 ? 1 : 0);
  EXPECT_EQ(settings->Video_size1->currentIndex(), main->Video_size->currentIndex());
  main->audio_quality->setCurrentIndex(main->audio_quality->currentIndex() == 0 ? 1 : 0);
  EXPECT_EQ(settings->audio_quality1->currentIndex(), main->audio_quality->currentIndex());
  // Each entry's aspect and volume show when it is selected, so one entry's choice never
  // goes to the next one changed.
  settings->AspectRatio->setCurrentText("16:9");
  settings->Audio_Volume->setCurrentText("50");
  EXPECT_EQ(Entry(0).Aspect, "16:9");
  Select(1);
  EXPECT_EQ(settings->AspectRatio->currentText(), "Auto");
  EXPECT_EQ(settings->Audio_Volume->currentText(), "Keep original volume");
  // The main box changes entry 1, which was selected last. It must not carry over entry 0's aspect
  // or volume.
  main->video_quality->setCurrentIndex(0);
  EXPECT_NE(Entry(1).Aspect, "16:9");
  EXPECT_EQ(Entry(1).Volume, -1);
  Select(0);
  EXPECT_EQ(settings->AspectRatio->currentText(), "16:9");
  EXPECT_EQ(settings->Audio_Volume->currentText(), "50");
}

TEST_F(ProfileSettingsTest, SaveAsChecksTheNameWritesUserIniAndGivesTheEntryTheNewProfile) {
  Open("settings-save");
  AddClips(2);
  Select(0);
  const int builtIn = Entry(0).ProfileIndex;
  const int count = main->Catalogue().Count();
  ASSERT_TRUE(settings->FormActivate());
  // Changes the video bitrate first, so the saved profile is shown to carry the entry's value
  // rather than the base profile's.
  settings->video_quality1->setCurrentIndex(settings->video_quality1->currentIndex() == 0 ? 1 : 0);
  const std::int64_t bitrate = Entry(0).VideoBitrate;
  // Three dialog runs. The empty name is refused with a warning and the dialog opens again. Then
  // the name of the existing profile at index 3 is refused. The padded name is saved trimmed, as
  // "My phone".
  answers = {"", Profile(3).Name, "  My phone  "};
  settings->bsSkinButton3->click();
  // The first dialog is prefilled with the name of the entry's current profile.
  EXPECT_EQ(presets.front(), Profile(builtIn).Name) << "the name starts as the entry's profile";
  EXPECT_EQ(warnings, (std::vector<std::string>{"Please enter the name.",
                                                "A profile named \"" + Profile(3).Name +
                                                    "\" already exists, please enter another name."}));
  ASSERT_EQ(main->Catalogue().Count(), count + 1);
  const vm::TFormat& saved = Profile(count);
  EXPECT_EQ(saved.Name, "My phone");
  // A saved profile gets categoryid 4, the same number as the menu group that lists saved
  // profiles.
  EXPECT_EQ(saved.categoryid, 4);
  EXPECT_EQ(saved.Video_Bitrate, bitrate);
  EXPECT_EQ(saved.Extension, Profile(builtIn).Extension);
  // User.ini keeps the save as section Save_1, with the base profile's index and the entry's
  // settings.
  const vm::TIniFile ini(dir + "User.ini");
  EXPECT_EQ(ini.ReadString("Save_1", "Name", ""), "My phone");
  EXPECT_EQ(ini.ReadInteger("Save_1", "Index", -1), builtIn);
  EXPECT_EQ(ini.ReadInteger("Save_1", "Video_Bitrate", -1), bitrate);
  // The entry has the new profile; a user profile is not saved again.
  EXPECT_EQ(Entry(0).ProfileIndex, count);
  EXPECT_EQ(Entry(0).ProfileName, "My phone");
  EXPECT_EQ(Entry(0).VideoBitrate, bitrate);
  EXPECT_EQ(main->Workspace().CurrentProfileName, "My phone");
  // Once the entry is on a saved profile, Save as is disabled.
  EXPECT_FALSE(settings->bsSkinButton3->isEnabled());
  QMenu* user = main->ProfileControls()->Menu()->Group(4);
  ASSERT_EQ(user->actions().size(), 1);
  // Menu items for saved profiles are named, and tipped, "U" plus the catalogue index.
  EXPECT_EQ(user->actions()[0]->objectName(), "U" + QString::number(count));
  EXPECT_EQ(user->actions()[0]->toolTip(), "U" + QString::number(count));
  settings->Button_OK->click();

  // A second save from the other entry: the newest comes first, each item opens its profile.
  Select(1);
  ASSERT_TRUE(settings->FormActivate());
  EXPECT_TRUE(settings->bsSkinButton3->isEnabled());
  // Another frame size: the offered name tells the entry's size, not the profile's.
  const vm::TFormat& base = Profile(builtIn);
  // A base profile of 1280x720 gives the text "(1280x720)". The name offered for entry 1 is the
  // base name with that text replaced by entry 1's own size.
  const std::string baseSize = "(" + std::to_string(base.Width) + "x" + std::to_string(base.Height) + ")";
  ASSERT_NE(base.Name.find(baseSize), std::string::npos) << base.Name;
  settings->Video_size1->setCurrentIndex(0);
  ASSERT_NE(Entry(1).Width, base.Width);
  std::string offered = base.Name;
  offered.replace(offered.find(baseSize), baseSize.size(),
                  "(" + std::to_string(Entry(1).Width) + "x" + std::to_string(Entry(1).Height) + ")");
  answers = {"Second"};
  settings->bsSkinButton3->click();
  EXPECT_EQ(presets.back(), offered);
  settings->Button_OK->click();
  // The newer save comes first in the menu.
  ASSERT_EQ(user->actions().size(), 2);
  EXPECT_EQ(user->actions()[0]->objectName(), "U" + QString::number(count + 1));
  EXPECT_EQ(user->actions()[0]->text(), "Second");
  EXPECT_EQ(user->actions()[1]->text(), "My phone");
  Select(0);
  ASSERT_TRUE(settings->FormActivate());
  EXPECT_FALSE(settings->bsSkinButton3->isEnabled());
  settings->Button_OK->click();

  // Cancel after a save puts the entry back on the profile it had; the saved one stays.
  Select(0);
  main->ProfileControls()->ApplyProfile(builtIn);
  main->Workspace().ListBusy = false;
  ASSERT_TRUE(settings->FormActivate());
  answers = {"Third"};
  settings->bsSkinButton3->click();
  EXPECT_EQ(Entry(0).ProfileName, "Third");
  // Cancel puts the entry back on the built-in profile by index and name. The profile saved
  // meanwhile stays, so the menu now has three items.
  settings->bsSkinButton2->click();
  EXPECT_EQ(Entry(0).ProfileIndex, builtIn);
  EXPECT_EQ(Entry(0).ProfileName, Profile(builtIn).Name);
  EXPECT_EQ(user->actions().size(), 3);
}

TEST_F(ProfileSettingsTest, AFailedSaveSaysSoAndChangesNothing) {
  // An existing User.ini with one saved profile gives the failed save some content that must
  // survive.
  Open("settings-save-fails", "[Save_1]\nIndex=0\nName=Old one\nWidth=320\nHeight=240\n");
  AddClips(1);
  const std::string before = ReadText(dir + "User.ini");
  const int count = main->Catalogue().Count();
  std::filesystem::create_directory(dir + "User.ini.tmp");  // the file cannot be replaced
  ASSERT_TRUE(settings->FormActivate());
  answers = {"Mine"};
  settings->bsSkinButton3->click();
  // A single warning names the file. The file's bytes, the catalogue, the entry's profile and the
  // Save-as button are all as before.
  EXPECT_EQ(warnings, std::vector<std::string>{"Can not save the profile in \"" + dir + "User.ini\"."});
  EXPECT_EQ(ReadText(dir + "User.ini"), before);
  EXPECT_EQ(main->Catalogue().Count(), count);
  EXPECT_NE(Entry(0).ProfileName, "Mine");
  EXPECT_TRUE(settings->bsSkinButton3->isEnabled());
  settings->Button_OK->click();
}

TEST_F(ProfileSettingsTest, SavingIntoAFullListDropsTheOldestFromFileAndMenu) {
  std::string full;
  // Twenty saved sections, Save_1 to Save_20, named User 1 to User 20. All are 320x240 at 25 fps
  // except User 3 at 29.97, so its data can be traced after the sections move.
  for (int n = 1; n <= 20; ++n)
    full += "[Save_" + std::to_string(n) + "]\nIndex=0\nName=User " + std::to_string(n) +
            "\ncategoryid=4\nWidth=320\nHeight=240\nFrame_Rate=" + (n == 3 ? "29.97" : "25") + "\n";
  Open("settings-full", full);
  // Saved profiles follow the last built-in one, so first is the catalogue index of the profile
  // from Save_1.
  const int first = main->Catalogue().LastBuiltinProfile() + 1;
  ASSERT_EQ(main->Catalogue().Count(), first + 20);
  AddClips(1);
  ASSERT_TRUE(settings->FormActivate());
  answers = {"Newest"};
  settings->bsSkinButton3->click();
  settings->Button_OK->click();
  ASSERT_TRUE(warnings.empty()) << warnings.front();
  const vm::TIniFile ini(dir + "User.ini");
  // The new profile takes Save_1 and each older one moves down a section. User 19 ends in Save_20
  // and User 3 in Save_4, keeping its 29.97. User 20 leaves the file.
  EXPECT_EQ(ini.ReadString("Save_1", "Name", ""), "Newest");
  EXPECT_EQ(ini.ReadString("Save_20", "Name", ""), "User 19");
  EXPECT_DOUBLE_EQ(ini.ReadFloat("Save_4", "Frame_Rate", -1), 29.97);
  EXPECT_EQ(ReadText(dir + "User.ini").find("User 20"), std::string::npos);
  const QList<QAction*> items = main->ProfileControls()->Menu()->Group(4)->actions();
  ASSERT_EQ(items.size(), 20);
  // The new item is named after index first+20, while User 1 to User 19 keep indices first to
  // first+18. Menu names follow catalogue indices, not file sections.
  EXPECT_EQ(items[0]->objectName(), "U" + QString::number(first + 20));
  for (int k = 1; k < 20; ++k) {
    EXPECT_EQ(items[k]->objectName(), "U" + QString::number(first + k - 1));
    EXPECT_EQ(items[k]->text(), "User " + QString::number(k));
  }
  // Each item opens the profile it names.
  items[3]->trigger();
  EXPECT_EQ(Entry(0).ProfileName, "User 3");
  EXPECT_DOUBLE_EQ(Entry(0).FrameRate, 29.97);
  items[0]->trigger();
  EXPECT_EQ(Entry(0).ProfileName, "Newest");
}

TEST_F(ProfileSettingsTest, AnEntryOnAUserProfileCannotBeSavedAgain) {
  // One saved profile, which ends up as the catalogue's last entry.
  Open("settings-user-base", "[Save_1]\nIndex=0\nName=Mine\ncategoryid=4\nWidth=320\nHeight=240\n");
  AddClips(1);
  const int user = main->Catalogue().Count() - 1;
  main->ProfileControls()->ApplyProfile(user);
  main->Workspace().ListBusy = false;
  ASSERT_TRUE(settings->FormActivate());
  EXPECT_FALSE(settings->bsSkinButton3->isEnabled());
  settings->Button_OK->click();
}

// The track box lists the source's audio tracks; a choice goes to the entry, Cancel undoes it.
TEST_F(ProfileSettingsTest, TheTrackBoxChoosesTheEntrysAudioTrack) {
  Open("settings-tracks");
  // An MKV with two mono audio tracks tagged eng and fre.
  const std::string tracks = vmtest::Generate(
      "settings-two-tracks.mkv",
      "-f lavfi -i testsrc=duration=1:size=160x120:rate=10 -f lavfi -i sine=duration=1 -f lavfi -i "
      "sine=frequency=880:duration=1 -map 0 -map 1 -map 2 -c:v mpeg4 -c:a mp2 -metadata:s:a:0 language=eng "
      "-metadata:s:a:1 language=fre");
  main->Tree1->AddFiles({QString::fromStdString(tracks), QString::fromStdString(Clip())});
  ASSERT_EQ(main->Tree1->Tree().TopLevelCount(), 2);
  // The two files may be listed in either order, so the row is found by path.
  const int row = Entry(0).FilePath == tracks ? 0 : 1;
  vm::TTree& e = Entry(row);
  ASSERT_EQ(e.FilePath, tracks);
  ASSERT_EQ(vm::LowerCase(e.Extension), ".mp4");
  Select(row);
  ASSERT_TRUE(settings->FormActivate());
  QComboBox* box = Box("Audio_Track");
  ASSERT_NE(box, nullptr);
  QStringList items;
  for (int i = 0; i < box->count(); ++i) items << box->itemText(i);
  // "Default track" comes first, then one item per source track with its language and channel
  // count, then "All tracks".
  EXPECT_EQ(items, QStringList({"Default track", "1: eng, 1 channel", "2: fre, 1 channel", "All tracks"}));
  EXPECT_TRUE(box->isEnabled());
  EXPECT_EQ(box->currentIndex(), 0);
  // Marked Done so the choice must set the entry back to Ready.
  e.State = "Done";
  box->setCurrentIndex(2);
  EXPECT_EQ(e.AudioTrack, 2);
  EXPECT_EQ(e.State, "Ready");
  settings->bsSkinButton2->click();
  // Cancel puts back kDefaultAudioTrack, shown as item 0.
  EXPECT_EQ(e.AudioTrack, vm::kDefaultAudioTrack);
  EXPECT_EQ(box->currentIndex(), 0);
  ASSERT_TRUE(settings->FormActivate());
  box->setCurrentIndex(3);
  settings->Button_OK->click();
  // Item 3, "All tracks", is stored as kAllAudioTracks.
  EXPECT_EQ(e.AudioTrack, vm::kAllAudioTracks);

  // One track leaves nothing to choose.
  Select(1 - row);
  ASSERT_TRUE(settings->FormActivate());
  // A source with one track gets only two items, and the box is disabled.
  EXPECT_EQ(box->count(), 2);
  EXPECT_FALSE(box->isEnabled());
  settings->Button_OK->click();
}

}  // namespace

TEST_F(ProfileSettingsTest, KeepHdrIsOfferedWhereTheEncoderCanKeepItAndFollowsCancel) {
  Open("settings-keep-hdr");
  AddClips(1);
  vm::TTree& e = Entry(0);
  auto* keepHdr = settings->findChild<QCheckBox*>("KeepHdr");
  ASSERT_NE(keepHdr, nullptr);
  // For each encoder, the first catalogue profile that uses it is applied to the entry before the
  // window is loaded.
  const struct {
    const char* encoder;
    bool offered;
  } cases[] = {{"libx265", true}, {"libsvtav1", true}, {"libx264", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.encoder);
    const auto& list = main->Catalogue().FormatList();
    const auto p = std::find_if(list.begin(), list.end(),
                                [&](const vm::TFormat& f) { return f.VideoEncoder == c.encoder; });
    ASSERT_NE(p, list.end());
    vm::ApplyProfileToEntry(e, *p, static_cast<int>(p - list.begin()));
    ASSERT_TRUE(settings->FormActivate());
    // The box shows only for the libx265 and libsvtav1 profiles here, and starts unchecked each
    // time.
    EXPECT_EQ(!keepHdr->isHidden(), c.offered);
    EXPECT_FALSE(keepHdr->isChecked()) << "off by default";
    // A click sets the entry's KeepHdr at once; Cancel clears it and unchecks the box.
    keepHdr->click();
    EXPECT_TRUE(e.KeepHdr);
    settings->bsSkinButton2->click();
    EXPECT_FALSE(e.KeepHdr);
    EXPECT_FALSE(keepHdr->isChecked());
  }
}

// The encoder boxes offer the machine's encoders that the profile's container holds, the
// profile's own first; the chosen one is what the conversion uses.
TEST_F(ProfileSettingsTest, EncoderBoxesOfferTheContainersEncodersAndTheChoiceIsConverted) {
  Open("settings-encoders");
  AddClips(1);
  vm::TTree& e = Entry(0);
  // A box's item texts, in order.
  const auto items = [](const QComboBox* box) {
    std::vector<std::string> texts;
    for (int i = 0; i < box->count(); ++i) texts.push_back(box->itemText(i).toStdString());
    return texts;
  };
  // Applies the catalogue profile of that name to the entry and reloads the window from it.
  const auto use = [&](const std::string& name) {
    const auto& list = main->Catalogue().FormatList();
    const auto p =
        std::find_if(list.begin(), list.end(), [&](const vm::TFormat& f) { return f.Name == name; });
    ASSERT_NE(p, list.end()) << name;
    vm::ApplyProfileToEntry(e, *p, static_cast<int>(p - list.begin()));
    ASSERT_TRUE(settings->FormActivate());
  };

  use("MP4 - H.264/AAC (1280x720)");
  const std::vector<std::string> video = items(settings->Video_Encoder);
  ASSERT_GT(video.size(), 1u);
  EXPECT_EQ(video.front(), "libx264");
  EXPECT_EQ(settings->Video_Encoder->currentText(), "libx264");
  EXPECT_NE(std::find(video.begin(), video.end(), "mpeg4"), video.end());
  EXPECT_EQ(std::find(video.begin(), video.end(), "wmv2"), video.end()) << "MP4 cannot hold it";
  EXPECT_GT(settings->Audio_Encoder->count(), 1);
  EXPECT_EQ(settings->Audio_Encoder->currentText(), "aac");

  use("MKV - Matroska H.264 (1280x720)");
  const vm::TJobBuilder builder({vmtest::ScratchDir("settings-encoders-out"), dir, true, false, false});
  vm::TOutputOptions record;
  // On the MKV profile, picking mpeg4 changes the entry's encoder right away. The built output
  // options then use it with an empty preset.
  settings->Video_Encoder->setCurrentText("mpeg4");
  EXPECT_EQ(e.VideoEncoder, "mpeg4");
  ASSERT_TRUE(builder.BuildOutputOptions(e, record));
  EXPECT_EQ(record.FileExt, ".mkv");
  EXPECT_EQ(record.VideoCodec, "mpeg4");
  EXPECT_EQ(record.VideoPreset, "");
  // "Default" goes back to the profile's own encoder, with Matroska's H.264 settings.
  settings->bsSkinButton1->click();
  EXPECT_EQ(settings->Video_Encoder->currentText(), "libx264");
  ASSERT_TRUE(builder.BuildOutputOptions(e, record));
  EXPECT_EQ(record.VideoCodec, "libx264");
  EXPECT_EQ(record.VideoPreset, "libx264-default");

  // A profile for H.263 phones offers H.263 and AMR only.
  use("3GP - H.263 (176x144)");
  EXPECT_EQ(items(settings->Video_Encoder), std::vector<std::string>{"h263"});
  EXPECT_EQ(items(settings->Audio_Encoder), std::vector<std::string>{"libopencore_amrnb"});
  settings->bsSkinButton2->click();
}

// One box for both kinds: checked copies video and audio, partly checked audio only. The
// profile's kind gives the default; Cancel and "Default" put it back like every setting.
TEST_F(ProfileSettingsTest, CopyStreamsBoxSetsWhatMayBeCopied) {
  Open("settings-copy-streams");
  AddClips(1);
  vm::TTree& e = Entry(0);
  auto* copy = settings->findChild<QCheckBox*>("Copy_Fitting");
  ASSERT_NE(copy, nullptr);
  const auto& list = main->Catalogue().FormatList();
  // Both profiles are looked up by name and must exist.
  const int general = main->Catalogue().IndexOfName("MP4 - H.264/AAC (1280x720)");
  const int phone = main->Catalogue().IndexOfName("Phone - MP4 H.264 (640x360)");
  ASSERT_TRUE(main->Catalogue().IsValidIndex(general) && main->Catalogue().IsValidIndex(phone));
  vm::ApplyProfileToEntry(e, list[static_cast<std::size_t>(phone)], phone);
  ASSERT_TRUE(settings->FormActivate());
  EXPECT_EQ(copy->checkState(), Qt::PartiallyChecked) << "a device profile copies sound only";
  settings->bsSkinButton2->click();

  vm::ApplyProfileToEntry(e, list[static_cast<std::size_t>(general)], general);
  ASSERT_TRUE(settings->FormActivate());
  EXPECT_EQ(copy->checkState(), Qt::Checked);
  // Each check state maps to a CopyStreams value. Partly checked is audio only, unchecked is none,
  // and checked is both bits.
  const std::pair<Qt::CheckState, int> states[] = {{Qt::PartiallyChecked, vm::kCopyAudio},
                                                   {Qt::Unchecked, 0},
                                                   {Qt::Checked, vm::kCopyAudio | vm::kCopyVideo}};
  for (const auto& [state, copies] : states) {
    copy->setCheckState(state);
    EXPECT_EQ(e.CopyStreams, copies) << state;
  }
  copy->setCheckState(Qt::Unchecked);
  // Cancel after unchecking brings back the both-bits value from when the window opened.
  settings->bsSkinButton2->click();
  EXPECT_EQ(e.CopyStreams, vm::kCopyAudio | vm::kCopyVideo);
  EXPECT_EQ(copy->checkState(), Qt::Checked);

  ASSERT_TRUE(settings->FormActivate());
  copy->setCheckState(Qt::Unchecked);
  // "Default" restores the general profile's value of both bits.
  settings->bsSkinButton1->click();
  EXPECT_EQ(e.CopyStreams, vm::kCopyAudio | vm::kCopyVideo);
  EXPECT_EQ(copy->checkState(), Qt::Checked);
  settings->Button_OK->click();
}

TEST_F(ProfileSettingsTest, TargetSizeInBothWindowsShowsInTheEstimateAndSaysWhenItIsTooSmall) {
  Open("settings-target-size");
  AddClips(2);
  main->Tree1->SelectAll1Click();
  // The quick box: every selected entry takes it, and the estimate is the target.
  main->Target_Size->setEditText("25 MB");
  for (int row : {0, 1}) {
    EXPECT_DOUBLE_EQ(Entry(row).TargetSize, 25) << row;
    EXPECT_EQ(Entry(row).EstimatedSize, "25.00 MB") << row;
  }
  Select(0);
  vm::TTree& e = Entry(0);
  ASSERT_TRUE(settings->FormActivate());
  EXPECT_EQ(settings->Target_Size1->currentText(), "25 MB");
  EXPECT_TRUE(settings->Target_Problem->text().isEmpty());
  // A target the picture cannot live with is named with the smallest one that works.
  settings->Target_Size1->setEditText("0.001 MB");
  EXPECT_DOUBLE_EQ(e.TargetSize, 0.001);
  EXPECT_TRUE(
      settings->Target_Problem->text().startsWith("The target size is too small for this video: at least "))
      << settings->Target_Problem->text().toStdString();
  EXPECT_EQ(main->Target_Size->currentText(), "0.001 MB");
  // "None" sets the target to 0, and the estimate no longer shows a target size.
  settings->Target_Size1->setCurrentIndex(settings->Target_Size1->findText("None"));
  EXPECT_EQ(e.TargetSize, 0);
  EXPECT_NE(e.EstimatedSize, "0.00 MB");
  // The target of 25 was set before the window opened, so Cancel restores it.
  settings->bsSkinButton2->click();
  EXPECT_DOUBLE_EQ(e.TargetSize, 25) << "Cancel puts the target back";
}
