#pragma once
// TForm_seting: "Profile settings", every output setting of the first selected entry. Each
// change goes to the entry at once through the main window's change rule; Cancel puts back
// the copy taken when the window opened; "Default" goes back to the entry's profile; "Save
// as" keeps the settings as a new user profile.
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <functional>
#include <string>
#include <vector>

#include "core/catalogue/settings_copy.h"
#include "editors/settings/settings_host.h"
#include "editors/settings/target_size_box.h"

namespace vm {

class TForm_SavePro;

// The items of AspectRatio and Audio_Volume.
inline constexpr const char* kAutoAspectText = "Auto";
inline constexpr const char* kKeepVolumeText = "Keep original volume";

class TForm_seting : public QDialog {
  Q_OBJECT
 public:
  explicit TForm_seting(TProfileSettingsHost& host, QWidget* parent = nullptr);

  // "Save Profile As", created on its own at start-up.
  void SetSaveWindow(TForm_SavePro* savePro) { savePro_ = savePro; }
  // Shows "Save Profile As" modally; tests answer it.
  std::function<int()> ExecSavePro;
  // A warning to the user (a message box unless replaced).
  std::function<void(const std::string&)> Warn;

  // Activation: takes the copy for Cancel; false when no entry with a profile is selected.
  bool FormActivate();
  void bsSkinButton1Click();  // "Default"
  void bsSkinButton3Click();  // "Save as"
  void reject() override;     // "Cancel", Escape and the close box alike
  void done(int result) override;

  QComboBox *Video_size1, *video_quality1, *Video_Encoder, *Video_FrameRate, *AspectRatio, *Norm;
  QComboBox *audio_quality1, *Audio_SampleRate, *Channels, *Audio_Encoder, *Audio_Volume;
  QCheckBox* KeepHdr = nullptr;          // shown for the encoders that can keep HDR
  QCheckBox* Subtitles_Keep = nullptr;   // "Keep subtitles": the source's subtitle tracks go along
  QPushButton* bsSkinButton3 = nullptr;  // "Save as"
  QPushButton* bsSkinButton1 = nullptr;  // "Default"
  QPushButton* Button_OK = nullptr;
  QPushButton* bsSkinButton2 = nullptr;    // "Cancel"
  QComboBox* Audio_Track = nullptr;        // the source's audio track; enabled for several
  TTargetSizeBox* Target_Size1 = nullptr;  // the output's size limit in MB, "None" for none
  QLabel* Target_Problem = nullptr;        // why a run would refuse that limit
  // "Copy streams that already fit": checked video and audio, partly checked audio only.
  QCheckBox* Copy_Fitting = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QComboBox* Row(QWidget* group, const char* name, const char* caption, int row, bool shown = true);
  // The main window's filling for the entry (with its own aspect and volume, or "Auto" and
  // "Keep original volume" when `resetAspectAndVolume`); the entry then takes what the
  // lists show.
  void FillLists(TTree& entry, bool resetAspectAndVolume);
  void ShowKeepHdr();
  void FillAudioTracks(const TTree& entry);
  void ShowSubtitleChoice();  // the entry's subtitle choice in its box
  void ShowCopyChoice();      // the entry's copy choice in its box
  void ShowTargetSize();      // the entry's target and its refusal, if any
  TProfileSettingsHost& host_;
  TForm_SavePro* savePro_ = nullptr;
  TSettingsCopy copy_;
  TTree* entry_ = nullptr;        // the entry of this showing
  std::vector<int> trackValues_;  // Audio_Track's items as the entry's AudioTrack
};

}  // namespace vm
