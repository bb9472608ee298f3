#pragma once
// TForm1: the main window. It owns the workspace state, the menus and the controls the
// conversion list, the profile menu, the preview and the conversion run work with.
#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QFileDialog>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QTreeView>
#include <atomic>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>

#include "app/list/conversion_list.h"
#include "app/main/required_files.h"
#include "app/profiles/profile_controls.h"
#include "core/catalogue/profile_catalogue.h"
#include "core/effects/effect_processor.h"
#include "core/list/workspace_state.h"
#include "engine/transcode/transcoder.h"
#include "media/av_probe.h"
#include "media/player/ff_player.h"
#include "service/glim_button.h"
#include "service/glim_image.h"
#include "service/setup_ini.h"

namespace vm {

class TForm_Preferences;
class TForm_About;
class TForm_info;
class TForm_Convert;
class TConversionRun;
class TForm_seting;
class TForm_SavePro;
class TProfileSettingsLink;
class TProfileSettingsHost;
class TMergeHost;
class TPreviewPanel;
class TListKeeper;
class TMainLayout;

// The main window's title; a run in the background puts its progress before it.
inline constexpr char kMainTitle[] = "Vidmoor";

// Warnings in a message box (the program's own; tests give their own sink).
class TMessageBoxSink : public TMessageSink {
 public:
  void Warning(const std::string& text) override;
};

class TForm1 : public QMainWindow {
  Q_OBJECT
 public:
  struct TOptions {
    std::string programDir;            // with a trailing '/'
    TMessageSink* messages = nullptr;  // empty: message boxes
    // Closing the window ends the application's message loop, from wherever it was
    // closed (the tray included). Off for windows that run without that loop.
    bool endsApplication = false;
    // The list is kept in the program folder and restored at the next start.
    bool keepsList = false;
  };

  explicit TForm1(TOptions options, QWidget* parent = nullptr);
  ~TForm1() override;

  // FormCreate could not find what the program needs; the program ends without its loop.
  bool TerminateRequested() const { return terminate_; }

  // Windows created after this one, handed over once they exist.
  void SetPreferences(TForm_Preferences* preferences);
  void SetAbout(TForm_About* about);
  // File, "Information" shows this window modally (the list's "Information" too).
  void SetInformationWindow(TForm_info* info);
  // The progress window: the conversion run starts from the run button once it is here.
  void SetProgressWindow(TForm_Convert* progress);
  TConversionRun* Run() const { return run_.get(); }
  // The profile settings window works on the list through this; "Advanced" and Edit
  // "Profile Settings" open it once it is handed over.
  TProfileSettingsHost* ProfileSettingsHost() const;
  void SetProfileSettingsWindows(TForm_seting* settings, TForm_SavePro* savePro);
  TMergeHost* Merge() const { return merge_.get(); }
  TListKeeper* ListKeeper() const { return listKeeper_.get(); }
  // Runs when the window is shown: the automatic update check.
  void SetAutoUpdateCheck(std::function<void()> check) { autoUpdateCheck_ = std::move(check); }
  // FormClose's work on the player and the engine: mute the player; detach the engine's
  // handlers, stop it and wait, close the probe. The engine's part is this window's own
  // unless replaced.
  void SetCloseHandlers(std::function<void()> mutePlayer, std::function<void()> stopEngine);

  // −1: no run since start-up or closing; 1: a run goes on; 0: the run ended.
  int ConversionState() const { return conversionState_; }
  void SetConversionState(int state) { conversionState_ = state; }

  TWorkspaceState& Workspace() { return workspace_; }
  TProfileCatalogue& Catalogue() { return catalogue_; }
  TProfileControls* ProfileControls() const { return profileControls_.get(); }
  TForm_Preferences* Preferences() const { return preferences_; }
  TTranscoder Transcoder;
  std::unique_ptr<TAVProbe> MainProbe;
  // OldFilmLines and the effect arithmetic, shared by the effect window and the conversion's
  // frame hook; the old-film overlay is read through MainProbe.
  TEffectProcessor Effects;
  TFFPlayer FFPlayer;
  TPreviewPanel* Preview() const { return preview_.get(); }
  const TSetupIni& Setup() const { return setup_; }
  const std::string& ProgramFolder() const { return options_.programDir; }

  // Shows the window in front of the others, restored if minimised (a second copy started).
  void BringToFront();
  // Centres on the screen: left = screen width div 2 − width div 2, top likewise.
  void CentreOnScreen();

  // Handlers of this window's own commands.
  void FormCreate();
  void FormShow();
  void FormClose();
  void FormDestroy();
  void Timer_closeTimer();
  void Information1Click();
  void Preferences1Click();
  void Exit1Click();
  void Help1Click();
  void HomePage1Click();
  void ProductPage1Click();
  void Email1Click();
  void About1Click();
  // The output folder: the folder button chooses it (stored at once), "Open" opens it.
  void GlimButton5Click();
  void bsSkinButton1Click();
  // The folder browser for the output folder, starting at the given folder; empty when
  // cancelled. Tests answer it.
  std::function<QString(const QString& start)> ChooseOutputFolder;
  // Actions, "After Done": item index → the preferences' choice, and back.
  void AfterDoneClick(int index);
  void PreferencesAfterDoneChanged(int index);

  // Controls, named as their object names (the later parts fill them).
  TConversionList* Tree1 = nullptr;
  QFrame* MAIN_LOGO = nullptr;
  TGlimButton* GlimButton_add = nullptr;   // on MAIN_LOGO
  TGlimButton* GlimButton_ADD1 = nullptr;  // under the list
  TGlimButton* GlimButton_remove = nullptr;
  TGlimButton* GlimButton_RUN = nullptr;
  QPushButton* button_clip = nullptr;
  QPushButton* Button_Crop = nullptr;
  QPushButton* button_effect = nullptr;
  QPushButton* button_merge = nullptr;
  TGlimImage* profile_bar = nullptr;
  QPixmap profile_bak;  // three states stacked: normal, hover, pressed (489 × 21 each)
  QMenu* PROMenu = nullptr;
  QPushButton* Button_profile = nullptr;  // hidden
  QPushButton* Button_set = nullptr;      // "Advanced"
  QComboBox* Video_size = nullptr;
  QComboBox* video_quality = nullptr;
  QComboBox* audio_quality = nullptr;
  TTargetSizeBox* Target_Size = nullptr;
  QLineEdit* video_name1 = nullptr;
  TGlimButton* GlimButton5 = nullptr;    // choose the output folder
  QPushButton* bsSkinButton1 = nullptr;  // "Open" the output folder
  QFileDialog* OpenDialog1 = nullptr;
  QListWidget* MergeTemp = nullptr;
  QListWidget* Merge_ID_LIST = nullptr;
  QListWidget* ListBox1 = nullptr;
  QPlainTextEdit* mmoLog = nullptr;
  QSystemTrayIcon* TrayIcon1 = nullptr;
  QMenu* TrayPopupMenu2 = nullptr;
  QTimer* Timer_close = nullptr;
  QTimer* Timer_merge = nullptr;
  // Preview.
  QFrame* Panel1 = nullptr;
  TGlimButton* GlimButton_play = nullptr;
  TGlimButton* GlimButton_pause = nullptr;
  TGlimButton* GlimButton_stop = nullptr;
  TGlimButton* GlimButton_shot = nullptr;
  TGlimButton* GlimButton_open = nullptr;
  QSlider* bsSkinSlider2 = nullptr;
  QFrame* PLAY_BAR = nullptr;
  QLabel* Label8 = nullptr;
  QLabel* Label9 = nullptr;
  QLabel* Label7 = nullptr;
  TGlimImage* SOUND_ON = nullptr;
  TGlimImage* SOUND_OFF = nullptr;
  QSlider* SOUND_VOL = nullptr;
  // Menu items (object names as here).
  QMenu* File1 = nullptr;
  QMenu* Edit1 = nullptr;
  QMenu* Tools1 = nullptr;
  QMenu* Actions1 = nullptr;
  QMenu* AfterDone1 = nullptr;
  QMenu* Help1 = nullptr;
  QActionGroup* AfterDoneGroup = nullptr;

  // A warning through the window's message sink.
  void Say(const std::string& text);

  // A menu item by its object name (nullptr when there is none).
  QAction* Action(const char* name) const;

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void BuildMenus();
  void BuildControls();
  void HoldPendingCommands();
  void PlaceOnResize(QWidget* client, std::initializer_list<QWidget*> rowLabels);
  // The place and size kept in Setup.ini; false when none is kept or it is off every screen.
  bool RestorePlace();
  void SavePlace() const;
  void HostList();
  void HostProfiles();
  void HostPreview();
  void StopEngine();
  QAction* AddAction(QMenu* menu, const char* name, const char* caption);

  TOptions options_;
  TSetupIni setup_;
  TMessageBoxSink ownMessages_;
  TWorkspaceState workspace_;
  std::atomic<int> conversionState_{-1};  // read by the engine's frame hook on its worker thread
  bool terminate_ = false;
  TForm_Preferences* preferences_ = nullptr;
  TForm_About* about_ = nullptr;
  TForm_info* information_ = nullptr;
  TProfileCatalogue catalogue_;
  std::unique_ptr<TProfileControls> profileControls_;
  std::unique_ptr<TProfileSettingsLink> settingsLink_;
  std::unique_ptr<TConversionRun> run_;
  std::unique_ptr<TMergeHost> merge_;
  std::function<void()> autoUpdateCheck_;
  std::function<void()> mutePlayer_;
  std::function<void()> stopEngine_;
  std::unique_ptr<TProbeOverlay> overlay_;
  std::unique_ptr<TPreviewPanel> preview_;  // after FFPlayer: it stops the player first
  std::unique_ptr<TListKeeper> listKeeper_;
  TMainLayout* layout_ = nullptr;  // the client's child
  bool shown_ = false;
  bool placeRestored_ = false;
};

}  // namespace vm
