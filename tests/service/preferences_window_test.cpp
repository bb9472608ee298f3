/*
 * Builds the preferences window over a scratch folder's Setup.ini and checks what it writes, and
 * when, through a separate TIniFile reader. Each test constructs the form from TSetupIni, finds
 * controls by object name and clicks or sets them as a user would, then reads the file back
 * straight away. That shows every change is written immediately rather than on closing. The cases
 * cover defaults on first start, loading existing values, list indexes outside the lists, Cancel
 * restoring what was captured when the window was shown, the Default button, the capped
 * ConvertAtOnce count and the AfterDone signal, which is never stored.
 */
#include "service/preferences_window.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QRadioButton>
#include <QSpinBox>
#include <fstream>

#include "common/ini_file.h"
#include "service/service_test_app.h"
#include "support/test_paths.h"

namespace {

class PreferencesTest : public ::testing::Test {
 protected:
  // The application must exist before any widget is built. The scratch path is used directly as a
  // prefix (dir_ + "Setup.ini"), so it ends with a separator.
  void SetUp() override {
    vmtest::WidgetApp();
    dir_ = vmtest::ScratchDir("preferences");
  }
  // A new reader on each call, so a check made after a change never reuses a reader opened before
  // it.
  vm::TIniFile File() const { return vm::TIniFile(dir_ + "Setup.ini"); }
  template <class T>
  static T* Control(QWidget& w, const char* name) {
    // Looks the control up by object name. A missing one is recorded as a non-fatal failure naming
    // it, and the null pointer is still handed back.
    T* c = w.findChild<T*>(name);
    EXPECT_NE(c, nullptr) << name;
    return c;
  }
  std::string dir_;
};

TEST_F(PreferencesTest, FirstStartWritesTheSettingsWithTheirDefaults) {
  // Constructing the form with no file present is enough to write the defaults. Both paths are
  // derived from the folder.
  vm::TForm_Preferences prefs{vm::TSetupIni(dir_)};
  const vm::TIniFile file = File();
  EXPECT_EQ(file.ReadString("Setup", "Snapshot", ""), dir_ + "Snapshot");
  EXPECT_EQ(file.ReadString("Setup", "SoundFile", ""), dir_ + "Complete.wav");
  struct Key {
    const char* name;
    const char* value;
  };
  // Every value is compared as the text stored in the file, so booleans appear as "1".
  for (const Key& k : {Key{"Snapshot_format", "0"}, Key{"Sound", "1"}, Key{"ClipMode", "1"},
                       Key{"Update", "1"}, Key{"Autoupdate", "1"}})
    EXPECT_EQ(file.ReadString("Setup", k.name, "(missing)"), k.value) << k.name;
  // Priority 3 mirrors the default ThreadMode of 3.
  EXPECT_EQ(prefs.Priority(), 3);
  EXPECT_TRUE(prefs.ClipAccurate());
  EXPECT_EQ(prefs.AfterDone(), 0);
}

TEST_F(PreferencesTest, CreationShowsTheFileAndEnablingFollowsTheBoxes) {
  // The file sets values that differ from every default, so each check below shows the form read
  // the file and did not fall back to a default.
  std::ofstream(dir_ + "Setup.ini") << "[Setup]\nSnapshot=/pics\nSnapshot_format=5\nSnapshot_count=12\n"
                                       "ThreadMode=1\nSound=0\nClipMode=0\nUpdate=0\nAutoupdate=2\n";
  vm::TForm_Preferences prefs{vm::TSetupIni(dir_)};
  EXPECT_EQ(prefs.SnapshotDir(), "/pics");
  EXPECT_EQ(prefs.SnapshotFormat(), 5);
  EXPECT_EQ(prefs.SnapshotCount(), 12);
  // ThreadMode=1 selects priority index 1.
  EXPECT_EQ(prefs.Priority(), 1);
  EXPECT_FALSE(prefs.SoundOn());
  EXPECT_FALSE(prefs.ClipAccurate());
  // ClipMode=0 shows up as the second clip radio button being checked.
  EXPECT_TRUE(Control<QRadioButton>(prefs, "Clip_2")->isChecked());
  EXPECT_FALSE(prefs.AutoUpdate());
  EXPECT_EQ(prefs.UpdateEvery(), 2);
  // With Sound=0, the sound file edit and its button are disabled. With Update=0, the interval box
  // is disabled as well.
  EXPECT_FALSE(Control<QWidget>(prefs, "Edit3")->isEnabled());
  EXPECT_FALSE(Control<QWidget>(prefs, "GlimButton2")->isEnabled());
  EXPECT_FALSE(Control<QWidget>(prefs, "ComboBox3")->isEnabled());
  // Ticking sound back on both enables the edit and writes Sound=1 at once.
  Control<QAbstractButton>(prefs, "Sound_complete")->click();
  EXPECT_TRUE(Control<QWidget>(prefs, "Edit3")->isEnabled());
  EXPECT_EQ(File().ReadString("Setup", "Sound", ""), "1");
}

TEST_F(PreferencesTest, IndexOutsideTheListSelectsNothingAndKeepsTheFile) {
  std::ofstream(dir_ + "Setup.ini") << "[Setup]\nSnapshot_format=9\nAutoupdate=7\nThreadMode=8\n";
  vm::TForm_Preferences prefs{vm::TSetupIni(dir_)};
  // Index 9 is beyond the format list, so nothing is selected and the value reads as -1. The same
  // happens with 7 for the interval and 8 for the priority.
  EXPECT_EQ(prefs.SnapshotFormat(), -1);
  EXPECT_EQ(prefs.UpdateEvery(), -1);
  EXPECT_EQ(prefs.Priority(), -1);
  // The unselectable values stay in the file as they were, so opening the window does not
  // overwrite them.
  EXPECT_EQ(File().ReadString("Setup", "Snapshot_format", ""), "9");
  EXPECT_EQ(File().ReadString("Setup", "Autoupdate", ""), "7");
  EXPECT_EQ(File().ReadString("Setup", "ThreadMode", ""), "8");
}

TEST_F(PreferencesTest, UserChangesAreWrittenAtOnce) {
  vm::TForm_Preferences prefs{vm::TSetupIni(dir_)};
  Control<QComboBox>(prefs, "ComboBox2")->setCurrentIndex(3);
  EXPECT_EQ(File().ReadString("Setup", "Snapshot_format", ""), "3");
  // The priority button's number is the ThreadMode written, here 5.
  Control<QAbstractButton>(prefs, "grpPriority_5")->click();
  EXPECT_EQ(File().ReadString("Setup", "ThreadMode", ""), "5");
  Control<QAbstractButton>(prefs, "Clip_2")->click();
  EXPECT_EQ(File().ReadString("Setup", "ClipMode", ""), "0");
  // Update defaults to 1, so one click turns it off, writes "0" and disables the interval box.
  Control<QAbstractButton>(prefs, "update_check")->click();
  EXPECT_EQ(File().ReadString("Setup", "Update", ""), "0");
  EXPECT_FALSE(Control<QWidget>(prefs, "ComboBox3")->isEnabled());
  prefs.SetSnapshotCount(41);  // a snapshot was saved
  EXPECT_EQ(File().ReadString("Setup", "Snapshot_count", ""), "41");
}

TEST_F(PreferencesTest, CancelRestoresFormatAndClipModeButNotTheCount) {
  std::ofstream(dir_ + "Setup.ini") << "[Setup]\nClipMode=0\nSnapshot_count=7\n";
  vm::TForm_Preferences prefs{vm::TSetupIni(dir_)};
  // Cancel restores the values captured at this point. Changes made before show() would not be
  // undone.
  prefs.show();  // activation keeps the values for Cancel
  Control<QComboBox>(prefs, "ComboBox2")->setCurrentIndex(4);
  Control<QAbstractButton>(prefs, "Clip_1")->click();
  // The Zero button writes Snapshot_count=0 at once, the same as any other change.
  Control<QAbstractButton>(prefs, "bsSkinButton1")->click();  // "Zero"
  EXPECT_EQ(File().ReadString("Setup", "ClipMode", ""), "1");
  EXPECT_EQ(File().ReadString("Setup", "Snapshot_count", ""), "0");

  // Cancel hides the window and writes back format 0 and ClipMode 0, rechecking Clip_2. The zeroed
  // count is not part of what Cancel restores, so it stays 0.
  Control<QAbstractButton>(prefs, "button_cancel")->click();
  EXPECT_FALSE(prefs.isVisible());
  EXPECT_EQ(File().ReadString("Setup", "Snapshot_format", ""), "0");
  EXPECT_EQ(File().ReadString("Setup", "ClipMode", ""), "0");
  EXPECT_TRUE(Control<QRadioButton>(prefs, "Clip_2")->isChecked());
  EXPECT_EQ(File().ReadString("Setup", "Snapshot_count", ""), "0");
  EXPECT_EQ(prefs.SnapshotCount(), 0);
}

TEST_F(PreferencesTest, DefaultButtonWritesEveryDefaultAndLeavesTheCount) {
  std::ofstream(dir_ + "Setup.ini") << "[Setup]\nSnapshot=/x\nSnapshot_format=2\nSoundFile=/y.wav\nSound=0\n"
                                       "ClipMode=0\nUpdate=0\nAutoupdate=0\nThreadMode=0\nSnapshot_count=3\n";
  vm::TForm_Preferences prefs{vm::TSetupIni(dir_)};
  // A non-zero AfterDone shows that Default also resets this value, which is held only in the
  // form.
  prefs.SetAfterDone(5);
  Control<QAbstractButton>(prefs, "DefaultButton")->click();
  const vm::TIniFile file = File();
  EXPECT_EQ(prefs.AfterDone(), 0);
  EXPECT_EQ(file.ReadString("Setup", "Snapshot", ""), dir_ + "Snapshot");
  EXPECT_EQ(file.ReadString("Setup", "SoundFile", ""), dir_ + "Complete.wav");
  EXPECT_EQ(file.ReadString("Setup", "Snapshot_format", ""), "0");
  EXPECT_EQ(file.ReadString("Setup", "ThreadMode", ""), "3");
  EXPECT_EQ(file.ReadString("Setup", "Sound", ""), "1");
  EXPECT_EQ(file.ReadString("Setup", "ClipMode", ""), "1");
  EXPECT_EQ(file.ReadString("Setup", "Update", ""), "1");
  EXPECT_EQ(file.ReadString("Setup", "Autoupdate", ""), "1");
  // The count of 3 survives Default, while every other key goes back to its default.
  EXPECT_EQ(file.ReadString("Setup", "Snapshot_count", ""), "3");
}

TEST_F(PreferencesTest, ConvertAtOnceIsStoredOnlyWhenChosen) {
  // The upper limit for the spin box and for values read from the file.
  const int cores = vm::TSetupIni::MaxConvertAtOnce();
  {
    vm::TForm_Preferences prefs{vm::TSetupIni(dir_)};
    EXPECT_EQ(prefs.ConvertAtOnce(), 1);
    // A default count of 1 is shown, but nothing is written while the user has not chosen one.
    EXPECT_EQ(File().ReadString("Setup", "ConvertAtOnce", "(missing)"), "(missing)");  // nothing changes
    EXPECT_EQ(Control<QSpinBox>(prefs, "AtOnce")->maximum(), cores);
    prefs.show();
    Control<QSpinBox>(prefs, "AtOnce")->setValue(cores);
    // Choosing a count writes it straight away, as ConvertAtOnce=cores.
    EXPECT_EQ(File().ReadInteger("Setup", "ConvertAtOnce", 0), cores);
    Control<QAbstractButton>(prefs, "button_cancel")->click();
    EXPECT_EQ(prefs.ConvertAtOnce(), 1);
    // Cancel writes the count back as 1, so the key now exists with the value captured at show().
    EXPECT_EQ(File().ReadInteger("Setup", "ConvertAtOnce", 0), 1);
  }
  // A count from the file beyond this computer's cores reads as the core count.
  std::ofstream(dir_ + "Setup.ini") << "[Setup]\nConvertAtOnce=" << cores + 7 << "\n";
  EXPECT_EQ(vm::TSetupIni(dir_).ConvertAtOnce(), cores);
  vm::TForm_Preferences prefs{vm::TSetupIni(dir_)};
  EXPECT_EQ(prefs.ConvertAtOnce(), cores);
  std::ofstream(dir_ + "Setup.ini") << "[Setup]\nConvertAtOnce=0\n";
  // A stored 0 reads as 1, so the count is kept within 1 to cores at both ends.
  EXPECT_EQ(vm::TSetupIni(dir_).ConvertAtOnce(), 1);
}

TEST_F(PreferencesTest, AfterDoneChoiceIsAnnouncedAndNotStored) {
  vm::TForm_Preferences prefs{vm::TSetupIni(dir_)};
  std::vector<int> announced;
  QObject::connect(&prefs, &vm::TForm_Preferences::AfterDoneChanged, [&](int i) { announced.push_back(i); });
  Control<QComboBox>(prefs, "ComboBox1")->setCurrentIndex(1);
  prefs.SetAfterDone(4);
  // A user's selection and SetAfterDone both emit AfterDoneChanged, in that order: 1 from the
  // combo box, then 4.
  EXPECT_EQ(announced, (std::vector<int>{1, 4}));
  EXPECT_EQ(Control<QComboBox>(prefs, "ComboBox1")->currentText(), "Restart Computer");
  // AfterDone never reaches the file, so a new form starts again at 0.
  EXPECT_FALSE(File().ValueExists("Setup", "AfterDone"));
  vm::TForm_Preferences again{vm::TSetupIni(dir_)};
  EXPECT_EQ(again.AfterDone(), 0);
}

}  // namespace
