/*
 * Builds the program's windows and runs the program. CreateAppWindows makes the main window first
 * and stops there if it asks to end; otherwise it creates each dialog with the main window as
 * parent, records each class name in CreationOrder, hands the dialogs to the main window, and sets
 * up the update check and the effect, clip and crop commands. RunVidmoor makes the QApplication,
 * lets only one copy run, installs the platform services, shows the splash, then enters the event
 * loop. Opened files are held by TOpenedFiles until the main window shows, and the services are
 * removed in reverse order once the windows are gone.
 */
#include "app/main/program.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>

#include "app/main/app_style.h"
#include "app/main/clip_command.h"
#include "app/main/crop_command.h"
#include "app/main/effect_command.h"
#include "app/main/opened_files.h"
#include "app/main/qt_main_thread.h"
#include "app/main/splash_window.h"
#include "common/number_locale.h"
#include "common/program_dir.h"
#include "editors/clip/clip_window.h"
#include "editors/crop/crop_window.h"
#include "editors/effect/effect_window.h"
#include "editors/info/info_window.h"
#include "editors/settings/save_profile_window.h"
#include "editors/settings/settings_window.h"
#include "platform/desktop_notice.h"
#include "platform/power.h"
#include "platform/shell.h"
#include "platform/single_instance.h"
#include "platform/sound.h"
#include "platform/termination_signals.h"
#include "service/about_window.h"
#include "service/preferences_window.h"
#include "service/progress/convert_window.h"
#include "service/update/update_hookup.h"
#include "service/update/update_schedule.h"
#include "service/update/update_window.h"

namespace vm {

TAppWindows::TAppWindows() = default;
TAppWindows::~TAppWindows() = default;

std::unique_ptr<TAppWindows> CreateAppWindows(TForm1::TOptions options) {
  auto windows = std::make_unique<TAppWindows>();
  // Copied before options is moved into the main window, after which its contents cannot be relied
  // on.
  const std::string programDir = options.programDir;
  windows->Form1 = std::make_unique<TForm1>(std::move(options));
  windows->CreationOrder.push_back("TForm1");
  // On a terminate request only Form1 exists; every other pointer stays null, and CreationOrder
  // holds just "TForm1".
  if (windows->Form1->TerminateRequested()) return windows;
  TForm1* main = windows->Form1.get();
  // The dialogs are plain pointers because the main window, as their Qt parent, deletes them.
  windows->Form_Convert = new TForm_Convert(main->Transcoder, main);
  windows->CreationOrder.push_back("TForm_Convert");
  windows->Form_seting = new TForm_seting(*main->ProfileSettingsHost(), main);
  windows->CreationOrder.push_back("TForm_seting");
  windows->Form_effect = new TForm_effect(
      main->Effects, main->ProgramFolder(), [main](const std::string& text) { main->Say(text); }, main);
  windows->CreationOrder.push_back("TForm_effect");
  // The merge window belongs to the main window's merge host.
  windows->Form_SavePro = new TForm_SavePro(main);
  windows->CreationOrder.push_back("TForm_SavePro");
  windows->Form_clip = new TForm_clip(main->FFPlayer, main);
  windows->CreationOrder.push_back("TForm_clip");
  windows->Form_Preferences = new TForm_Preferences(TSetupIni(programDir), main);
  windows->CreationOrder.push_back("TForm_Preferences");
  windows->Form_info = new TForm_info(*main->MainProbe, main);
  windows->CreationOrder.push_back("TForm_info");
  windows->logo_flash = std::make_unique<Tlogo_flash>();
  windows->CreationOrder.push_back("Tlogo_flash");
  windows->Form_About = new TForm_About(main);
  windows->CreationOrder.push_back("TForm_About");
  windows->Form_crop = new TForm_crop(
      main->ProgramFolder(), [main](const std::string& text) { main->Say(text); }, main);
  windows->CreationOrder.push_back("TForm_crop");
  windows->Form_Update = new TForm_Update(programDir, main);
  windows->CreationOrder.push_back("TForm_Update");
  // The main window is given its dialogs only once all of them exist.
  main->SetPreferences(windows->Form_Preferences);
  main->SetAbout(windows->Form_About);
  main->SetInformationWindow(windows->Form_info);
  main->SetProgressWindow(windows->Form_Convert);
  main->SetProfileSettingsWindows(windows->Form_seting, windows->Form_SavePro);
  windows->UpdateCheck = InstallUpdateCheck(*windows->Form_Preferences, *windows->Form_Update);
  windows->Form_Update->SetEndProgram([main] { main->close(); });
  // The shared check and the preferences window are captured, so each call reads the current
  // interval and auto-update setting; a null check does nothing.
  main->SetAutoUpdateCheck([check = windows->UpdateCheck, prefs = windows->Form_Preferences] {
    if (check) check->AutomaticCheck(prefs->UpdateEvery(), prefs->AutoUpdate(), UpdateToday());
  });
  // The commands come last, after the windows they drive.
  windows->EffectCommand = new TEffectCommand(*main, *windows->Form_effect);
  windows->ClipCommand = new TClipCommand(*main, *windows->Form_clip);
  windows->CropCommand = new TCropCommand(*main, *windows->Form_crop);
  return windows;
}

namespace {

// Folders are scanned for media files as "Add Folder" does; files go in as "Add Files".
void AddOpenedFiles(TForm1& main, const QStringList& paths) {
  main.Tree1->AddPaths(paths);
}

void CentreSplash(Tlogo_flash& splash) {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect s = screen->geometry();
  // Centres on the primary screen: a 1920x1080 screen at the origin and a 480x270 splash give
  // (720, 405). Without a primary screen the splash is not moved.
  splash.move(s.x() + s.width() / 2 - splash.width() / 2, s.y() + s.height() / 2 - splash.height() / 2);
}

}  // namespace

int RunVidmoor(int argc, char** argv, const std::function<void(TAppWindows&)>& shown) {
  QApplication app(argc, argv);
  KeepNumbersInCLocale();  // QApplication has just set the user's whole locale
  app.setApplicationName("Vidmoor");

  // Read before the single-instance check so that a second copy can pass the files on.
  const QStringList openFiles = CommandLineFiles(app.arguments(), QDir::currentPath());
  TSingleInstance instance(kInstanceName, TSingleInstance::ExecutablePath());
  if (!instance.Acquire()) {
    // Another copy runs: if it is this very program it raises its window and takes our
    // files; we end either way.
    instance.NotifyFirst(openFiles);
    return 0;
  }

  // The services are installed only in the copy that keeps running.
  ApplyProgramStyle(app);
  SetMainThread(std::make_shared<TQtMainThread>());
  SetShell(std::make_shared<TTellingShell>(std::make_shared<TDesktopShell>(), [](const std::string& text) {
    QMessageBox::warning(QApplication::activeWindow(), "Vidmoor", QString::fromStdString(text));
  }));
  SetPower(std::make_shared<TLogindPower>());
  SetDesktopNotice(std::make_shared<TFreedesktopNotice>());
  SetSound(std::make_shared<TSdlSound>(ProgramDir() + "LibAV"));

  // A log-out or kill ends the program the way closing its window does.
  TTerminationSignals terminationSignals;
  bool endRequested = false;
  // Stays 1 when the main window asks to end at creation.
  int exitCode = 1;
  {
    std::unique_ptr<TAppWindows> windows = CreateAppWindows({ProgramDir(), nullptr, true, true});
    if (!windows->Form1->TerminateRequested()) {
      TForm1* main = windows->Form1.get();
      QObject::connect(&instance, &TSingleInstance::RaiseRequested, main, [main] { main->BringToFront(); });
      TOpenedFiles opened([main](const QStringList& files) { AddOpenedFiles(*main, files); },
                          [main] { return main->ConversionState() == 1; });
      // These files are held, not added, because SetReady has not been called yet.
      opened.Open(openFiles);
      // Files handed over by later starts go through the same holding.
      QObject::connect(&instance, &TSingleInstance::FilesHanded, &opened, &TOpenedFiles::Open);
      QObject::connect(&terminationSignals, &TTerminationSignals::Requested, main,
                       [&endRequested, &windows, main] {
                         endRequested = true;
                         if (windows->logo_flash) windows->logo_flash->close();
                         main->close();
                       });
      CentreSplash(*windows->logo_flash);
      // exec blocks until the fade accepts the dialog or a termination closes it.
      windows->logo_flash->exec();
      // After this reset the termination handler finds logo_flash null and only closes the main
      // window.
      windows->logo_flash.reset();
      if (!endRequested) {
        // A zero delay runs show, SetReady and shown inside app.exec's loop; opened and windows,
        // captured by reference, outlive the loop because app.exec returns before this scope ends.
        QTimer::singleShot(0, main, [main, &windows, &shown, &opened] {
          main->show();
          opened.SetReady();
          if (shown) shown(*windows);
        });
        exitCode = app.exec();
      } else {
        // A termination during the splash ends with 0 without entering the loop.
        exitCode = 0;
      }
    }
  }

  // Removed in the reverse order of installation, after the windows are destroyed.
  SetSound(nullptr);
  SetDesktopNotice(nullptr);
  SetPower(nullptr);
  SetShell(nullptr);
  SetMainThread(nullptr);
  return exitCode;
}

}  // namespace vm
