#pragma once
// TForm_Preferences: the preferences window and, while the program runs, the live
// holder of the settings other windows read. Every change is written to Setup.ini at once.
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <functional>
#include <string>

#include "service/glim_button.h"
#include "service/setup_ini.h"

namespace vm {

// The window's values when it was opened, for Cancel (the snapshot count is not kept).
struct TPreferencesSave {
  int AfterDone = 0;
  int Priority = 3;
  std::string SnapshotDir;
  int SnapshotFormat = 0;
  std::string SoundPath;
  bool SoundOn = true;
  bool ClipAccurate = true;
  int ConvertAtOnce = 1;
  bool AutoUpdate = true;
  int UpdateEvery = 1;
};

class TForm_Preferences : public QDialog {
  Q_OBJECT
 public:
  explicit TForm_Preferences(TSetupIni setup, QWidget* parent = nullptr);

  // Live values. Each setter runs the control's change behaviour, as a user change does.
  int AfterDone() const;  // index into the "After Done" list
  void SetAfterDone(int index);
  int Priority() const;  // 0 "Idle" .. 5 "Highest"; -1 none
  void SetPriority(int index);
  std::string SnapshotDir() const;
  void SetSnapshotDir(const std::string& dir);
  int SnapshotFormat() const;  // -1 none
  void SetSnapshotFormat(int index);
  int SnapshotCount() const;
  void SetSnapshotCount(int count);
  bool SoundOn() const;
  void SetSoundOn(bool on);
  std::string SoundPath() const;
  void SetSoundPath(const std::string& file);
  bool ClipAccurate() const;
  void SetClipAccurate(bool accurate);
  // Tasks converted at the same time, 1 .. the core count.
  int ConvertAtOnce() const;
  void SetConvertAtOnce(int count);
  bool AutoUpdate() const;
  void SetAutoUpdate(bool on);
  int UpdateEvery() const;  // 0 day, 1 week, 2 month; -1 none
  void SetUpdateEvery(int index);

  // "Update Now" runs this (the update check); without one it says it is not available.
  void SetUpdateCheck(std::function<void()> check) { updateCheck_ = std::move(check); }
  // The check keeps "Update Now" off while it runs.
  void SetUpdateNowEnabled(bool on);
  bool UpdateNowEnabled() const;
  const TPreferencesSave& Saved() const { return tsave; }
  const TSetupIni& Setup() const { return setup_; }

  // Handlers, named after their controls.
  void FormCreate();
  void FormActivate();
  void DefaultButtonClick();
  void button_cancelClick();
  void bsSkinButton1Click();  // "Zero"
  void bsSkinButton4Click();  // open the snapshot folder
  void GlimButton1Click();    // browse for the snapshot folder
  void GlimButton2Click();    // choose the sound file
  void Button_nowClick();

 signals:
  // ComboBox1 changed: the main window checks its matching "After Done" item.
  void AfterDoneChanged(int index);

 public slots:
  void reject() override;  // Escape and the window's close button cancel too

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void BuildControls();
  void ComboBox1Change();
  void grpPriorityClick();
  void Edit2Change();
  void ComboBox2Change();
  void Edit4Change();
  void Sound_completeClick();
  void Edit3Change();
  void Clip_1Click();
  void AtOnceChange();
  void update_checkClick();
  void ComboBox3Change();

  TSetupIni setup_;
  TPreferencesSave tsave;
  std::function<void()> updateCheck_;

  QComboBox* ComboBox1 = nullptr;
  QGroupBox* grpPriority = nullptr;
  QButtonGroup* priorityButtons_ = nullptr;
  QLineEdit* Edit2 = nullptr;
  TGlimButton* GlimButton1 = nullptr;
  QPushButton* bsSkinButton4 = nullptr;
  QComboBox* ComboBox2 = nullptr;
  QLineEdit* Edit4 = nullptr;
  QPushButton* bsSkinButton1 = nullptr;
  QCheckBox* Sound_complete = nullptr;
  QLineEdit* Edit3 = nullptr;
  TGlimButton* GlimButton2 = nullptr;
  QRadioButton* Clip_1 = nullptr;
  QRadioButton* Clip_2 = nullptr;
  QSpinBox* AtOnce = nullptr;
  QCheckBox* update_check = nullptr;
  QComboBox* ComboBox3 = nullptr;
  QPushButton* Button_now = nullptr;
  QPushButton* DefaultButton = nullptr;
  QPushButton* Button_OK = nullptr;
  QPushButton* button_cancel = nullptr;
};

}  // namespace vm
