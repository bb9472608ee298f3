/*
 * Builds the main window: its menus, then its controls at a fixed base size, which a TMainLayout
 * moves as the window grows. FormCreate then adds the component libraries, the conversion list,
 * the preview, the profile catalogue and controls, the conversion run, the merge host and, when
 * asked, the list keeper. Commands start disabled and are enabled as the part serving them is
 * hosted. Windows made elsewhere join later through the Set methods. Closing stops a running
 * conversion, saves the window place and the list, mutes the player and stops the engine once.
 */
#include "app/main/main_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QScreen>
#include <QShowEvent>
#include <QStandardItemModel>
#include <filesystem>

#include "app/main/conversion_run.h"
#include "app/main/list_keeper.h"
#include "app/main/main_layout.h"
#include "app/main/merge_host.h"
#include "app/main/profile_settings_link.h"
#include "app/player/preview_panel.h"
#include "common/ini_file.h"
#include "common/user_dirs.h"
#include "editors/info/info_window.h"
#include "platform/dialog_folders.h"
#include "platform/power.h"
#include "platform/shell.h"
#include "service/about_window.h"
#include "service/form_widgets.h"
#include "service/glim_pictures.h"
#include "service/player_view.h"
#include "service/preferences_window.h"
#include "service/progress/convert_window.h"
#include "service/web_links.h"

namespace vm {

namespace {

// The captions with their Alt letters.
const char* const kAfterDoneMenuItems[] = {
    "&No Action",        "E&xit",     "&Open Destination Folder", "Exit &and Open Destination Folder",
    "&Restart Computer", "S&hut Down"};

// The button is parented to `parent`, so Qt frees it with the parent. Only its position is set
// here; w and h size the picture strip.
TGlimButton* ImageButton(QWidget* parent, const char* name, TGlimSign sign, int x, int y, int w, int h) {
  auto* button = new TGlimButton(parent);
  button->setObjectName(name);
  button->SetPicture(GlimStrip(sign, w, h));
  button->move(x, y);
  return button;
}

QComboBox* Combo(QWidget* parent, const char* name, const QRect& r) {
  auto* combo = new QComboBox(parent);
  combo->setObjectName(name);
  combo->setGeometry(r);
  return combo;
}

// The profile bar's background: normal, hover and pressed states stacked, 489 × 21 each.
QPixmap ProfileBarStrip() {
  // Three 21-pixel rows stacked give 63 pixels of height. FormCreate shows the top row, the normal
  // state, in the bar.
  QPixmap strip(489, 63);
  QPainter p(&strip);
  const QColor tops[3] = {QColor(96, 120, 190), QColor(125, 150, 220), QColor(58, 78, 140)};
  const QColor bottoms[3] = {QColor(58, 78, 140), QColor(80, 105, 180), QColor(44, 60, 110)};
  for (int i = 0; i < 3; ++i) {
    const QRect r(0, i * 21, 489, 21);
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, tops[i]);
    g.setColorAt(1, bottoms[i]);
    p.fillRect(r, g);
    p.setPen(bottoms[i].darker(140));
    p.drawRect(r.adjusted(0, 0, -1, -1));
    // The drop-down sign at the right end.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(248, 248, 248));
    QPolygon arrow;
    // A small downward triangle, 10 pixels wide, lying 8 to 14 pixels below each row's top.
    arrow << QPoint(470, r.top() + 8) << QPoint(480, r.top() + 8) << QPoint(475, r.top() + 14);
    p.drawPolygon(arrow);
  }
  return strip;
}

// The client area's smallest size, for which the controls are placed.
constexpr QSize kClientBase(900, 470);

// MAIN_LOGO's start picture: what to do first, over the empty list.
QPixmap StartPicture(const QSize& size) {
  // Redrawn at MAIN_LOGO's current size after every placement, so the text stays centred. The
  // headline sits 30 pixels below the middle and the hint 58 below, leaving room for the add
  // button, which spans from 52 above the middle to 12 below.
  QPixmap pixmap(size);
  pixmap.fill(QColor(255, 255, 255));
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(185, 195, 220), 2, Qt::DashLine));
  p.setBrush(Qt::NoBrush);
  // Inset 12 pixels on every side; subtracting 24 removes both insets.
  p.drawRoundedRect(QRectF(12, 12, size.width() - 24, size.height() - 24), 10, 10);
  QFont font("Century");
  font.setPixelSize(18);
  p.setFont(font);
  p.setPen(QColor(58, 78, 140));
  p.drawText(QRect(0, size.height() / 2 + 30, size.width(), 28), Qt::AlignCenter, "Add video or audio files");
  font.setPixelSize(13);
  p.setFont(font);
  p.setPen(QColor(120, 126, 140));
  p.drawText(QRect(0, size.height() / 2 + 58, size.width(), 22), Qt::AlignCenter,
             "then choose a profile and press Convert");
  return pixmap;
}

}  // namespace

// A modal box with no parent, so it is not tied to the main window.
void TMessageBoxSink::Warning(const std::string& text) {
  QMessageBox::warning(nullptr, "Vidmoor", QString::fromStdString(text), QMessageBox::Ok);
}

// Order matters here. MainProbe must exist before the overlay and the list that take it by
// reference. The menus must exist before HoldPendingCommands looks actions up by name. FormCreate
// runs last, when every control exists.
TForm1::TForm1(TOptions options, QWidget* parent)
    : QMainWindow(parent), options_(std::move(options)), setup_(options_.programDir) {
  // Takes the folder the setup settled on, so later paths built from options_.programDir agree
  // with the setup's own.
  options_.programDir = setup_.ProgramFolder();
  setObjectName("Form1");
  setWindowTitle(kMainTitle);
  MainProbe = std::make_unique<TAVProbe>();
  overlay_ = std::make_unique<TProbeOverlay>(*MainProbe);
  Effects.SetOverlay(overlay_.get());
  BuildMenus();
  BuildControls();
  HoldPendingCommands();
  // The close-time stop by default; SetCloseHandlers can replace it.
  stopEngine_ = [this] { StopEngine(); };
  // Held as a member so it can be replaced. GlimButton5Click calls through it and treats an unset
  // one like a cancelled dialog.
  ChooseOutputFolder = [this](const QString& start) {
    return QFileDialog::getExistingDirectory(this, "Please Select Folder...", start);
  };
  FormCreate();
}

// The engine is stopped with its handlers cleared before the run, the settings link and the
// profile controls are destroyed. They go in that order, the link before the controls it refers
// to. FormDestroy then empties the workspace lists.
TForm1::~TForm1() {
  // No engine event may reach the parts that go now.
  try {
    // Exceptions are swallowed, because one escaping a destructor would end the program.
    StopEngine();
  } catch (...) {
  }
  run_.reset();
  settingsLink_.reset();
  profileControls_.reset();
  FormDestroy();
}

QAction* TForm1::AddAction(QMenu* menu, const char* name, const char* caption) {
  QAction* action = menu->addAction(caption);
  action->setObjectName(name);
  return action;
}

// Looks the action up by object name among the window's children. It returns null for an unknown
// name.
QAction* TForm1::Action(const char* name) const {
  return findChild<QAction*>(name);
}

// Every action gets an object name so Action can find it later. Actions with no connect here are
// connected where their handlers live, for example in HostList, HostProfiles or the command
// classes.
void TForm1::BuildMenus() {
  File1 = menuBar()->addMenu("&File");
  File1->setObjectName("File1");
  AddAction(File1, "AddFiles1", "&Add Files");
  AddAction(File1, "AddFolder1", "Add F&older");
  File1->addSeparator();
  connect(AddAction(File1, "Information1", "&Information"), &QAction::triggered, this,
          [this] { Information1Click(); });
  connect(AddAction(File1, "Preferences1", "&Preferences..."), &QAction::triggered, this,
          [this] { Preferences1Click(); });
  File1->addSeparator();
  QAction* exit = AddAction(File1, "Exit1", "E&xit");
  exit->setShortcut(QKeySequence::Quit);
  connect(exit, &QAction::triggered, this, [this] { Exit1Click(); });

  Edit1 = menuBar()->addMenu("&Edit");
  Edit1->setObjectName("Edit1");
  AddAction(Edit1, "Remove1", "&Remove");
  AddAction(Edit1, "Clear1", "&Clear");
  AddAction(Edit1, "SelectAll1", "Select &All");
  Edit1->addSeparator();
  AddAction(Edit1, "ProfileSettings1", "&Profile Settings");
  Edit1->addSeparator();
  AddAction(Edit1, "CheckAll1", "C&heck All");
  AddAction(Edit1, "UncheckAll1", "&Uncheck All");

  Tools1 = menuBar()->addMenu("&Tools");
  Tools1->setObjectName("Tools1");
  AddAction(Tools1, "Clip1", "C&lip");
  AddAction(Tools1, "Crop1", "C&rop");
  AddAction(Tools1, "Effects1", "&Effects");
  AddAction(Tools1, "Merge1", "&Merge");
  Tools1->addSeparator();
  AddAction(Tools1, "AddProfile1", "Add &Profile");

  Actions1 = menuBar()->addMenu("&Actions");
  Actions1->setObjectName("Actions1");
  AddAction(Actions1, "StartConversion1", "&Start Conversion");
  AfterDone1 = Actions1->addMenu("&After Done");
  AfterDone1->setObjectName("AfterDone1");
  AfterDoneGroup = new QActionGroup(this);
  AfterDoneGroup->setExclusive(true);
  // Six items, one per caption in kAfterDoneMenuItems. The exclusive group keeps exactly one
  // checked, starting with "No Action", and each item passes its index to AfterDoneClick.
  for (int i = 0; i < 6; ++i) {
    QAction* item = AfterDone1->addAction(kAfterDoneMenuItems[i]);
    item->setObjectName(QStringLiteral("AfterDone%1").arg(i));
    item->setCheckable(true);
    item->setChecked(i == 0);
    AfterDoneGroup->addAction(item);
    connect(item, &QAction::triggered, this, [this, i] { AfterDoneClick(i); });
  }

  Help1 = menuBar()->addMenu("&Help");
  Help1->setObjectName("Help1");
  QAction* help = AddAction(Help1, "Help2", "&Help");
  help->setShortcut(QKeySequence::HelpContents);
  connect(help, &QAction::triggered, this, [this] { Help1Click(); });
  connect(AddAction(Help1, "HomePage1", "H&ome Page"), &QAction::triggered, this,
          [this] { HomePage1Click(); });
  connect(AddAction(Help1, "ProductPage1", "P&roduct Page"), &QAction::triggered, this,
          [this] { ProductPage1Click(); });
  connect(AddAction(Help1, "Email1", "E&mail"), &QAction::triggered, this, [this] { Email1Click(); });
  Help1->addSeparator();
  connect(AddAction(Help1, "About1", "&About"), &QAction::triggered, this, [this] { About1Click(); });
}

// All geometry here is for the base client size kClientBase. TMainLayout later moves each control
// from these positions as the window grows. A new control must therefore be placed at base size
// and registered in PlaceOnResize to follow resizing.
void TForm1::BuildControls() {
  auto* client = new QWidget(this);
  client->setObjectName("client");
  // The smallest size: every column of the list, "States" included, shows without scrolling.
  client->setMinimumSize(kClientBase);
  client->resize(kClientBase);
  setCentralWidget(client);

  // Preview, left.
  Panel1 = new QFrame(client);
  Panel1->setObjectName("Panel1");
  // PlaceOnResize takes this 280×209 size as the preview's base size and aspect.
  Panel1->setGeometry(10, 23, 280, 209);
  Panel1->setAutoFillBackground(true);
  Panel1->setStyleSheet("background: black;");
  bsSkinSlider2 = new QSlider(Qt::Horizontal, client);
  bsSkinSlider2->setObjectName("bsSkinSlider2");
  bsSkinSlider2->setGeometry(10, 238, 280, 20);
  bsSkinSlider2->setRange(0, 270);
  bsSkinSlider2->setSingleStep(1);
  bsSkinSlider2->setEnabled(false);
  // A 4-pixel bar drawn inside the slider, starting with no width.
  PLAY_BAR = new QFrame(bsSkinSlider2);
  PLAY_BAR->setObjectName("PLAY_BAR");
  PLAY_BAR->setGeometry(0, 8, 0, 4);
  PLAY_BAR->setStyleSheet("background: rgb(96, 120, 190);");
  Label8 = TextLabel(client, "Label8", "00:00:00.000", QRect(10, 262, 84, 18));
  Label9 = TextLabel(client, "Label9", "/", QRect(94, 262, 10, 18));
  Label7 = TextLabel(client, "Label7", "00:00:00.000", QRect(104, 262, 84, 18));
  // SOUND_ON and SOUND_OFF share one rectangle, and SOUND_OFF starts hidden.
  SOUND_ON = new TGlimImage(client);
  SOUND_ON->setObjectName("SOUND_ON");
  SOUND_ON->setGeometry(204, 260, 22, 22);
  // The copy keeps only the first 22×22 frame of the strip.
  SOUND_ON->setPixmap(QPixmap::fromImage(GlimStrip(TGlimSign::Speaker, 22, 22).copy(0, 0, 22, 22)));
  SOUND_OFF = new TGlimImage(client);
  SOUND_OFF->setObjectName("SOUND_OFF");
  SOUND_OFF->setGeometry(204, 260, 22, 22);
  SOUND_OFF->setPixmap(QPixmap::fromImage(GlimStrip(TGlimSign::Muted, 22, 22).copy(0, 0, 22, 22)));
  SOUND_OFF->hide();
  SOUND_VOL = new QSlider(Qt::Horizontal, client);
  SOUND_VOL->setObjectName("SOUND_VOL");
  SOUND_VOL->setGeometry(230, 262, 60, 18);
  SOUND_VOL->setRange(0, 128);
  SOUND_VOL->setValue(128);
  SOUND_VOL->setEnabled(false);
  GlimButton_play = ImageButton(client, "GlimButton_play", TGlimSign::Play, 10, 290, 40, 32);
  GlimButton_pause = ImageButton(client, "GlimButton_pause", TGlimSign::Pause, 54, 290, 40, 32);
  GlimButton_stop = ImageButton(client, "GlimButton_stop", TGlimSign::Stop, 98, 290, 40, 32);
  GlimButton_shot = ImageButton(client, "GlimButton_shot", TGlimSign::Snapshot, 142, 290, 40, 32);
  GlimButton_open = ImageButton(client, "GlimButton_open", TGlimSign::Folder, 186, 290, 40, 32);
  // Open stays enabled here while the other four start disabled. HoldPendingCommands later
  // disables Open as well.
  for (TGlimButton* b : {GlimButton_play, GlimButton_pause, GlimButton_stop, GlimButton_shot})
    b->setEnabled(false);

  // Conversion list, right; MAIN_LOGO covers it while it is empty.
  Tree1 = new TConversionList(workspace_, *MainProbe, client);
  Tree1->setObjectName("Tree1");
  Tree1->setGeometry(299, 23, 590, 300);
  MAIN_LOGO = new QFrame(client);
  MAIN_LOGO->setObjectName("MAIN_LOGO");
  MAIN_LOGO->setGeometry(299, 23, 590, 300);
  auto* startPicture = new QLabel(MAIN_LOGO);
  startPicture->setObjectName("MAIN_LOGO_picture");
  startPicture->setGeometry(0, 0, 590, 300);
  startPicture->setPixmap(StartPicture(QSize(590, 300)));
  // Centred across and 52 pixels above the middle: (263, 98) at 590×300. AfterPlace repeats this
  // for MAIN_LOGO's current size.
  GlimButton_add =
      ImageButton(MAIN_LOGO, "GlimButton_add", TGlimSign::Add, 590 / 2 - 32, 300 / 2 - 52, 64, 64);

  GlimButton_ADD1 = ImageButton(client, "GlimButton_ADD1", TGlimSign::Add, 299, 330, 36, 30);
  GlimButton_remove = ImageButton(client, "GlimButton_remove", TGlimSign::Remove, 339, 330, 36, 30);
  button_clip = PushButton(client, "button_clip", "Clip", QRect(385, 331, 66, 28));
  Button_Crop = PushButton(client, "Button_Crop", "Crop", QRect(455, 331, 66, 28));
  button_effect = PushButton(client, "button_effect", "Effect", QRect(525, 331, 66, 28));
  button_merge = PushButton(client, "button_merge", "Merge", QRect(595, 331, 66, 28));
  GlimButton_RUN = ImageButton(client, "GlimButton_RUN", TGlimSign::Run, 809, 326, 80, 38);
  // These wait for the list's enabling rules, which HostList hands over through SetCommandTargets.
  for (QWidget* w : std::initializer_list<QWidget*>{GlimButton_remove, button_clip, Button_Crop,
                                                    button_effect, button_merge, GlimButton_RUN})
    w->setEnabled(false);

  // Profile bar and quick settings.
  QLabel* profileLabel = TextLabel(client, nullptr, "Profile:", QRect(10, 374, 80, 18));
  // The catalogue's own strip when it is installed; a drawn one keeps the bar usable without it.
  if (!profile_bak.load(QString::fromStdString(options_.programDir + "data/profile_bak.png")))
    profile_bak = ProfileBarStrip();
  profile_bar = new TGlimImage(client);
  profile_bar->setObjectName("profile_bar");
  profile_bar->setGeometry(299, 372, 488, 21);
  PROMenu = new QMenu(this);
  PROMenu->setObjectName("PROMenu");
  Button_profile = PushButton(client, "Button_profile", "Profile", QRect(10, 372, 80, 22));
  // Hidden, yet still moved by the layout and connected in HostProfiles, which passes it to the
  // profile controls on a click.
  Button_profile->hide();
  QLabel* sizeLabel = TextLabel(client, nullptr, "Resolution:", QRect(10, 404, 80, 18));
  Video_size = Combo(client, "Video_size", QRect(92, 401, 110, 24));
  QLabel* videoLabel = TextLabel(client, nullptr, "Video Quality:", QRect(214, 404, 90, 18));
  video_quality = Combo(client, "video_quality", QRect(299, 401, 110, 24));
  QLabel* audioLabel = TextLabel(client, nullptr, "Audio Quality:", QRect(420, 404, 90, 18));
  audio_quality = Combo(client, "audio_quality", QRect(508, 401, 110, 24));
  QLabel* targetLabel = TextLabel(client, nullptr, "Target Size:", QRect(626, 404, 74, 18));
  Target_Size = new TTargetSizeBox(client, "Target_Size");
  Target_Size->setGeometry(700, 401, 92, 24);
  Button_set = PushButton(client, "Button_set", "Advanced", QRect(799, 399, 90, 28));

  // Output folder.
  QLabel* folderLabel = TextLabel(client, nullptr, "Output Folder:", QRect(10, 438, 90, 18));
  video_name1 = new QLineEdit(client);
  video_name1->setObjectName("video_name1");
  video_name1->setReadOnly(true);
  // Read-only; only GlimButton5Click changes the folder, and it also saves the change.
  video_name1->setGeometry(104, 435, 650, 24);
  GlimButton5 = ImageButton(client, "GlimButton5", TGlimSign::Browse, 760, 433, 32, 28);
  bsSkinButton1 = PushButton(client, "bsSkinButton1", "Open", QRect(799, 433, 90, 28));

  // Hidden helpers of the list, the merge and the probe log.
  MergeTemp = new QListWidget(client);
  MergeTemp->setObjectName("MergeTemp");
  Merge_ID_LIST = new QListWidget(client);
  Merge_ID_LIST->setObjectName("Merge_ID_LIST");
  ListBox1 = new QListWidget(client);
  ListBox1->setObjectName("ListBox1");
  mmoLog = new QPlainTextEdit(client);
  mmoLog->setObjectName("mmoLog");
  for (QWidget* w : std::initializer_list<QWidget*>{MergeTemp, Merge_ID_LIST, ListBox1, mmoLog}) w->hide();
  // The row labels are passed in because only these local pointers reach them.
  PlaceOnResize(client, {profileLabel, sizeLabel, videoLabel, audioLabel, targetLabel, folderLabel});

  TrayPopupMenu2 = new QMenu(this);
  TrayPopupMenu2->setObjectName("TrayPopupMenu2");
  TrayIcon1 = new QSystemTrayIcon(this);
  TrayIcon1->setObjectName("TrayIcon1");
  TrayIcon1->setContextMenu(TrayPopupMenu2);
  // The window icon below reuses this tray icon, the first 32×32 frame of the play sign.
  TrayIcon1->setIcon(QIcon(QPixmap::fromImage(GlimStrip(TGlimSign::Play, 32, 32).copy(0, 0, 32, 32))));
  setWindowIcon(TrayIcon1->icon());

  // The image buttons say what they do, and Tab walks the window from the list down.
  const std::pair<TGlimButton*, const char*> tips[] = {
      {GlimButton_add, "Add Files"},         {GlimButton_ADD1, "Add Files"},
      {GlimButton_remove, "Remove"},         {GlimButton_RUN, "Start Conversion"},
      {GlimButton5, "Choose Output Folder"}, {GlimButton_play, "Play"},
      {GlimButton_pause, "Pause"},           {GlimButton_stop, "Stop"},
      {GlimButton_shot, "Snapshot"},         {GlimButton_open, "Open Snapshot Folder"}};
  for (const auto& [button, tip] : tips) {
    button->setToolTip(tip);
    // The accessible name gives picture-only buttons a name for assistive tools as well.
    button->setAccessibleName(tip);
  }
  QWidget* const order[] = {
      GlimButton_add,   Tree1,           GlimButton_ADD1, GlimButton_remove, button_clip,   Button_Crop,
      button_effect,    button_merge,    GlimButton_RUN,  Video_size,        video_quality, audio_quality,
      Target_Size,      Button_set,      video_name1,     GlimButton5,       bsSkinButton1, GlimButton_play,
      GlimButton_pause, GlimButton_stop, GlimButton_shot, GlimButton_open,   bsSkinSlider2, SOUND_VOL};
  // Each call puts order[i] right after order[i-1]; the 24 widgets make 23 links.
  for (std::size_t i = 1; i < std::size(order); ++i) QWidget::setTabOrder(order[i - 1], order[i]);

  Timer_close = new QTimer(this);
  Timer_close->setObjectName("Timer_close");
  Timer_close->setInterval(1000);
  // Timer_closeTimer stops the timer on its first timeout, so each start closes the window only
  // once.
  connect(Timer_close, &QTimer::timeout, this, [this] { Timer_closeTimer(); });
  Timer_merge = new QTimer(this);
  Timer_merge->setObjectName("Timer_merge");
}

// Commands whose handlers come with the conversion list, the profile menu, the preview
// and the conversion run; they stay unavailable until those parts connect them.
void TForm1::PlaceOnResize(QWidget* client, std::initializer_list<QWidget*> rowLabels) {
  using L = TMainLayout;
  // Each Add names what the control's x, y, width and height grow by. The preview widens by Column
  // and heightens by Preview, and the controls under it move down by Preview. The sound controls
  // also move right by Column. The list and its logo move right by Column and take the Rest of the
  // width and all of the height. The rows below move down by Height, and the right-hand buttons
  // also move right by the full Width.
  layout_ = new TMainLayout(client, kClientBase, Panel1->size());
  layout_->Add(Panel1, L::None, L::None, L::Column, L::Preview);
  layout_->Add(bsSkinSlider2, L::None, L::Preview, L::Column, L::None);
  for (QWidget* w : std::initializer_list<QWidget*>{Label8, Label9, Label7, GlimButton_play, GlimButton_pause,
                                                    GlimButton_stop, GlimButton_shot, GlimButton_open})
    layout_->Add(w, L::None, L::Preview, L::None, L::None);
  for (QWidget* w : std::initializer_list<QWidget*>{SOUND_ON, SOUND_OFF, SOUND_VOL})
    layout_->Add(w, L::Column, L::Preview, L::None, L::None);
  for (QWidget* w : std::initializer_list<QWidget*>{Tree1, MAIN_LOGO})
    layout_->Add(w, L::Column, L::None, L::Rest, L::Height);
  for (QWidget* w : std::initializer_list<QWidget*>{GlimButton_ADD1, GlimButton_remove, button_clip,
                                                    Button_Crop, button_effect, button_merge, profile_bar})
    layout_->Add(w, L::Column, L::Height, L::None, L::None);
  for (QWidget* w : std::initializer_list<QWidget*>{GlimButton_RUN, Button_set, GlimButton5, bsSkinButton1})
    layout_->Add(w, L::Width, L::Height, L::None, L::None);
  for (QWidget* w :
       std::initializer_list<QWidget*>{Button_profile, Video_size, video_quality, audio_quality, Target_Size})
    layout_->Add(w, L::None, L::Height, L::None, L::None);
  for (QWidget* w : rowLabels) layout_->Add(w, L::None, L::Height, L::None, L::None);
  // The output-folder box stretches by the whole extra width, since its right-hand neighbours move
  // right by Width.
  layout_->Add(video_name1, L::None, L::Height, L::Width, L::None);
  // After each placement, the start picture is redrawn at MAIN_LOGO's new size and the add button
  // is recentred. A TPlayerView inside Panel1, if there is one, is stretched to fill it.
  layout_->AfterPlace = [this](const TMainLayout::TGrowth&) {
    const QSize logo = MAIN_LOGO->size();
    if (auto* picture = MAIN_LOGO->findChild<QLabel*>("MAIN_LOGO_picture")) {
      picture->setGeometry(MAIN_LOGO->rect());
      picture->setPixmap(StartPicture(logo));
    }
    GlimButton_add->move(logo.width() / 2 - GlimButton_add->width() / 2, logo.height() / 2 - 52);
    if (auto* view = Panel1->findChild<TPlayerView*>()) view->setGeometry(Panel1->rect());
  };
}

// Needs both BuildMenus and BuildControls done, since it reaches actions by name and buttons by
// member. HostList and FormCreate enable some of these again as they connect them.
void TForm1::HoldPendingCommands() {
  for (const char* name : {"AddFiles1", "AddFolder1", "Remove1", "Clear1", "SelectAll1", "ProfileSettings1",
                           "CheckAll1", "UncheckAll1", "Clip1", "Crop1", "Effects1", "Merge1", "AddProfile1",
                           "StartConversion1", "Information1"})
    if (QAction* a = Action(name)) a->setEnabled(false);
  for (QWidget* w : std::initializer_list<QWidget*>{GlimButton_add, GlimButton_ADD1, GlimButton_open,
                                                    GlimButton5, bsSkinButton1, Button_set})
    w->setEnabled(false);
}

// Uses the sink given in the options when there is one; otherwise the message-box sink.
void TForm1::Say(const std::string& text) {
  (options_.messages ? *options_.messages : static_cast<TMessageSink&>(ownMessages_)).Warning(text);
}

// A failed library or catalogue load sets terminate_ and returns early. The profile controls,
// settings link, run, merge host and list keeper are then never made, so later code must expect
// them null.
void TForm1::FormCreate() {
  CentreOnScreen();
  OpenDialog1 = new QFileDialog(this);
  OpenDialog1->setObjectName("OpenDialog1");
  OpenDialog1->setFileMode(QFileDialog::ExistingFiles);  // several files, each must exist
  OpenDialog1->setSizeGripEnabled(true);
  workspace_.NextEntryID = 0;
  MAIN_LOGO->move(299, 23);

  // A local adapter so the loaders report through Say. It lives only during this call.
  struct Forward : TMessageSink {
    TForm1* form;
    explicit Forward(TForm1* f) : form(f) {}
    void Warning(const std::string& text) override { form->Say(text); }
  } messages(this);

  if (!LoadComponentLibraries(options_.programDir, messages)) {
    terminate_ = true;
    return;
  }
  // Shows the normal-state row of the strip.
  profile_bar->setPixmap(profile_bak.copy(0, 0, 489, 21));
  video_name1->setText(QString::fromStdString(setup_.OutputDir()));
  workspace_.TaskEntryIDs.clear();
  workspace_.MergeGroups.clear();
  workspace_.MergeGroupIDs.clear();
  Tree1->Tree().Clear();
  Tree1->Repaint();
  HostList();
  HostPreview();
  // The catalogue counts as loaded only when it was read and holds at least one profile. The path
  // argument is ignored in favour of the program folder.
  const auto loadCatalogue = [this](const std::string&) {
    return catalogue_.Load(options_.programDir) && catalogue_.Count() > 0;
  };
  if (!LoadProfileCatalogue(options_.programDir, loadCatalogue, messages,
                            [this] { return catalogue_.LastError(); })) {
    terminate_ = true;
    return;
  }
  workspace_.LastBuiltinProfile = catalogue_.LastBuiltinProfile();
  // Needs the hosted list and the loaded catalogue, so it follows both.
  HostProfiles();
  // Made only after a successful catalogue load; methods such as closeEvent and SetProgressWindow
  // check run_ for null.
  run_ = std::make_unique<TConversionRun>(*this);
  merge_ = std::make_unique<TMergeHost>(*this);
  connect(GlimButton5, &TGlimButton::clicked, this, [this] { GlimButton5Click(); });
  connect(bsSkinButton1, &QPushButton::clicked, this, [this] { bsSkinButton1Click(); });
  for (QWidget* w : std::initializer_list<QWidget*>{GlimButton5, bsSkinButton1}) w->setEnabled(true);
  // Only when the options ask for it. Restore fills the list and may hold a message, which
  // FormShow passes on through WindowShown.
  if (options_.keepsList) {
    const TUserDirs dirs = UserDirs(options_.programDir);
    listKeeper_ = std::make_unique<TListKeeper>(*Tree1, workspace_, catalogue_, dirs.Settings + kListFileName,
                                                dirs.Merge);
    listKeeper_->Restore();
  }
}

// Example: text "/a/b/new" with only "/a" existing climbs "/a/b/new" → "/a/b" → "/a".
void TForm1::GlimButton5Click() {
  // A folder that is not there yet starts the browser at its nearest existing parent.
  QString start = video_name1->text();
  // The absolutePath check stops at a root, whose parent is itself, so a path with no existing
  // parent cannot loop forever.
  while (!start.isEmpty() && !QFileInfo(start).isDir() && QFileInfo(start).absolutePath() != start)
    start = QFileInfo(start).absolutePath();
  // When no existing parent was found, the common dialog start folder is used instead.
  if (!QFileInfo(start).isDir()) start = DialogStartFolder();
  const QString folder = ChooseOutputFolder ? ChooseOutputFolder(start) : QString();
  if (folder.isEmpty()) return;
  // Settings lines cannot hold line breaks; such a name would write keys of its own.
  if (!IniTextAllowed(folder.toStdString())) {
    Say(kUnsavableNameText);
    return;
  }
  // Remembered, and shown in the box, even when saving it in the setup fails below.
  RememberDialogFolder(folder);
  video_name1->setText(folder);
  if (!setup_.SetOutputDir(folder.toStdString()))
    Say("Can not save the output folder in \"" + setup_.FileName() + "\".");
}

void TForm1::bsSkinButton1Click() {
  const std::string folder = video_name1->text().toStdString();
  // Before the first conversion the folder is not there yet.
  std::error_code ec;
  // The error_code overload does not throw; the folder is opened either way.
  std::filesystem::create_directories(folder, ec);
  Shell()->Open(folder);
}

// Tree1 takes over the list's commands and keeps them enabled by its rules.
void TForm1::HostList() {
  Tree1->SetLogMemo(mmoLog);
  Tree1->SetOpenDialog(OpenDialog1);
  Tree1->SetWarning([this](const std::string& text) { Say(text); });
  // Each group names the buttons and actions the list enables by one of its rules: having entries,
  // having a selection, being runnable, or allowing crop, effect or clip.
  TListCommandTargets targets;
  targets.HasEntries = {Action("Clear1"), Action("SelectAll1"), Action("CheckAll1"), Action("UncheckAll1")};
  targets.HasSelection = {GlimButton_remove,      Action("Remove1"), Action("AddProfile1"),
                          Action("Information1"), button_merge,      Action("Merge1")};
  targets.Run = {GlimButton_RUN, Action("StartConversion1")};
  targets.Crop = {Button_Crop, Action("Crop1")};
  targets.Effect = {button_effect, Action("Effects1")};
  targets.Clip = {button_clip, Action("Clip1")};
  targets.AddButtons = {GlimButton_add, GlimButton_ADD1};
  Tree1->SetCommandTargets(targets);
  // The add commands are enabled at once, since adding files needs only the list.
  for (QAction* a : {Action("AddFiles1"), Action("AddFolder1")}) a->setEnabled(true);
  for (QWidget* w : std::initializer_list<QWidget*>{GlimButton_add, GlimButton_ADD1}) w->setEnabled(true);
  // Tree1 is the connection's context, so the connection ends when Tree1 is destroyed.
  const auto on = [this](const char* name, auto handler) {
    connect(Action(name), &QAction::triggered, Tree1, handler);
  };
  on("AddFiles1", [this] { Tree1->GlimButton_addClick(); });
  on("AddFolder1", [this] { Tree1->AddFolder1Click(); });
  on("Remove1", [this] { Tree1->GlimButton_removeClick(); });
  on("Clear1", [this] { Tree1->Clear1Click(); });
  on("SelectAll1", [this] { Tree1->SelectAll1Click(); });
  on("CheckAll1", [this] { Tree1->CheckAll1Click(); });
  on("UncheckAll1", [this] { Tree1->UncheckAll1Click(); });
  connect(GlimButton_add, &TGlimButton::clicked, Tree1, [this] { Tree1->GlimButton_addClick(); });
  connect(GlimButton_ADD1, &TGlimButton::clicked, Tree1, [this] { Tree1->GlimButton_addClick(); });
  // A keyboard press on the remove button goes to the list's keyboard removal, and a mouse click
  // to the ordinary removal.
  connect(GlimButton_remove, &TGlimButton::clicked, Tree1, [this] {
    if (GlimButton_remove->ClickedByKey())
      Tree1->RemoveFromKeyboard();
    else
      Tree1->GlimButton_removeClick();
  });
  connect(Tree1, &TConversionList::ListEmptyChanged, this,
          [this](bool empty) { MAIN_LOGO->setVisible(empty); });
  connect(Tree1, &TConversionList::InformationRequested, this, [this] { Information1Click(); });
  // Run again by SetInformationWindow once that window is attached.
  Tree1->Tree1AfterPaint();
}

// The profile menu, the bar and the quick-setting boxes over the loaded catalogue.
void TForm1::HostProfiles() {
  // profileControls_ is made before settingsLink_, which takes a reference to it. The destructor
  // resets them in the reverse order.
  profileControls_ = std::make_unique<TProfileControls>(workspace_, catalogue_, *Tree1, setup_,
                                                        options_.programDir + "data/");
  profileControls_->AttachBar(profile_bar, profile_bak);
  profileControls_->AttachMenu(PROMenu);
  TQuickSettingBoxes boxes;
  boxes.Video_size = Video_size;
  boxes.video_quality = video_quality;
  boxes.audio_quality = audio_quality;
  boxes.Target_Size = Target_Size;
  profileControls_->AttachBoxes(boxes);
  // Edit "Profile Settings" and "Advanced" join once the profile settings window exists.
  profileControls_->SetSettingsTargets({});
  settingsLink_ = std::make_unique<TProfileSettingsLink>(workspace_, catalogue_, *Tree1, *profileControls_,
                                                         UserDirs(options_.programDir).Settings + "User.ini");
  Tree1->SetSettingsHost(profileControls_.get());
  profileControls_->ShowDefaultProfile();
  connect(Action("AddProfile1"), &QAction::triggered, this, [this] { profileControls_->AddProfile1Click(); });
  connect(Button_profile, &QPushButton::clicked, this,
          [this] { profileControls_->Button_profileClick(Button_profile); });
}

void TForm1::StopEngine() {
  // Handlers are cleared before the stop, so no callback from it reaches parts that are going
  // away.
  Transcoder.OnCustomHook = nullptr;
  Transcoder.OnProgress = nullptr;
  Transcoder.OnTerminate = nullptr;
  Transcoder.OnPreviewBitmap = nullptr;
  if (Transcoder.Working()) Transcoder.Stop(true);
  // The probe is closed only if it exists.
  if (MainProbe) MainProbe->Close();
}

void TForm1::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // Only shows the program asks for run FormShow. A show from the window system, such as a restore
  // from minimised, does not.
  if (!event->spontaneous()) FormShow();
}

void TForm1::FormShow() {
  // Lets the window paint before any message or the update check appears.
  QCoreApplication::processEvents();
  if (listKeeper_) listKeeper_->WindowShown([this](const std::string& text) { Say(text); });
  if (autoUpdateCheck_) {
    try {
      autoUpdateCheck_();
    } catch (...) {
      // The update check reports its own failures; showing the window goes on.
    }
  }
  // The saved place is tried on the first show only. If it was not restored, every show recentres
  // the window.
  if (!shown_) placeRestored_ = RestorePlace();
  shown_ = true;
  if (!placeRestored_) CentreOnScreen();
}

bool TForm1::RestorePlace() {
  const TSetupIni::TWindowPlace place = setup_.WindowPlace();
  // A width of 0 or less means no place was saved.
  if (place.Width <= 0) return false;
  const QRect rect(place.Left, place.Top, place.Width, place.Height);
  bool onScreen = false;
  // The rectangle must overlap some screen's available area; otherwise the window is centred
  // instead.
  for (const QScreen* screen : QGuiApplication::screens())
    onScreen = onScreen || screen->availableGeometry().intersects(rect);
  if (!onScreen) return false;
  // The size is never allowed below the window's minimum size hint.
  resize(rect.size().expandedTo(minimumSizeHint()));
  move(rect.topLeft());
  if (place.Maximized) setWindowState(windowState() | Qt::WindowMaximized);
  return true;
}

void TForm1::SavePlace() const {
  // A window never shown has no place worth keeping and would overwrite the saved one.
  if (!shown_) return;
  TSetupIni::TWindowPlace place;
  const bool maximized = isMaximized();
  // A maximised window saves its normal geometry, so a restore brings back its unmaximised size.
  const QRect normal = maximized ? normalGeometry() : QRect(pos(), size());
  place.Left = normal.x();
  place.Top = normal.y();
  place.Width = normal.width();
  place.Height = normal.height();
  place.Maximized = maximized;
  setup_.SetWindowPlace(place);
}

void TForm1::closeEvent(QCloseEvent* event) {
  // Only a signal or the tray can close the window under a running conversion: it stops as
  // the progress window's stop does, without the question.
  if (run_) run_->StopForClose();
  // The place is saved first, then FormClose saves the list and stops the engine, all before Qt's
  // own close handling.
  SavePlace();
  FormClose();
  QMainWindow::closeEvent(event);
  // Whatever closed the window ends the program; hidden in the tray, Qt would not see its
  // last window close and the process would stay.
  TrayIcon1->hide();
  Power()->ReleaseSleep();
  // Only when the options say so; otherwise the event loop keeps running after the close.
  if (options_.endsApplication) QCoreApplication::exit(0);
}

// Replaces the close-time handlers. The destructor still calls StopEngine itself.
void TForm1::SetCloseHandlers(std::function<void()> mutePlayer, std::function<void()> stopEngine) {
  mutePlayer_ = std::move(mutePlayer);
  stopEngine_ = std::move(stopEngine);
}

void TForm1::FormClose() {
  // The list is saved first, before anything that might throw.
  if (listKeeper_) listKeeper_->SaveNow();
  try {
    // The mute runs on every call and only beeps if it fails.
    if (mutePlayer_) mutePlayer_();
  } catch (...) {
    QApplication::beep();
  }
  // -1 marks that the engine stop already ran, so a second close skips it.
  if (conversionState_ == -1) return;
  conversionState_ = -1;
  try {
    // The engine's handlers go first so no event reaches a closing window.
    if (stopEngine_) stopEngine_();
  } catch (...) {
    QApplication::beep();
  }
}

void TForm1::FormDestroy() {
  // Errors only beep, since the destructor calls this and must not throw.
  try {
    workspace_.MergeGroups.clear();
    workspace_.MergeGroupIDs.clear();
    workspace_.TaskEntryIDs.clear();
  } catch (...) {
    QApplication::beep();
  }
}

void TForm1::Timer_closeTimer() {
  Timer_close->stop();
  close();
}

void TForm1::CentreOnScreen() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect s = screen->geometry();
  // Falls back to sizeHint while the frame size is not valid yet. Example: a 1920×1080 screen and
  // a 1000×600 window give (460, 240).
  const QSize size = frameGeometry().size().isValid() ? frameGeometry().size() : sizeHint();
  move(s.x() + s.width() / 2 - size.width() / 2, s.y() + s.height() / 2 - size.height() / 2);
}

void TForm1::BringToFront() {
  // showNormal comes first, so a minimised window is restored rather than only shown.
  if (isMinimized()) showNormal();
  show();
  raise();
  activateWindow();
}

void TForm1::SetPreferences(TForm_Preferences* preferences) {
  preferences_ = preferences;
  if (!preferences_) return;
  connect(preferences_, &TForm_Preferences::AfterDoneChanged, this,
          [this](int index) { PreferencesAfterDoneChanged(index); });
  // Syncs the After Done menu with the preferences' current choice now, and with every later
  // change.
  PreferencesAfterDoneChanged(preferences_->AfterDone());
}

void TForm1::SetAbout(TForm_About* about) {
  about_ = about;
}

void TForm1::SetInformationWindow(TForm_info* info) {
  information_ = info;
  // The information window asks the list for its file each time it needs one.
  if (information_) information_->SetSourceProvider([this] { return Tree1->InformationFile(); });
  Tree1->Tree1AfterPaint();
}

TProfileSettingsHost* TForm1::ProfileSettingsHost() const {
  return settingsLink_.get();
}

void TForm1::SetProfileSettingsWindows(TForm_seting* settings, TForm_SavePro* savePro) {
  // Does nothing when FormCreate stopped before the link was made.
  if (settingsLink_) settingsLink_->Attach(settings, savePro, Button_set, Action("ProfileSettings1"));
}

void TForm1::SetProgressWindow(TForm_Convert* progress) {
  if (run_) run_->SetProgressWindow(progress);
}

void TForm1::Information1Click() {
  // Does nothing until the window has been attached.
  if (information_) information_->exec();
}

void TForm1::Preferences1Click() {
  if (preferences_) preferences_->exec();
}

void TForm1::Exit1Click() {
  close();
}

void TForm1::Help1Click() {
  Shell()->Open(options_.programDir + kHelpFile);
}

void TForm1::HomePage1Click() {
  Shell()->Open(kHomePage);
}

void TForm1::ProductPage1Click() {
  Shell()->Open(kProductPage);
}

void TForm1::Email1Click() {
  Shell()->Open(std::string("MAILTO:") + kSupportEmail);
}

void TForm1::About1Click() {
  if (!about_) return;
  // Centred on the primary screen by the about window's own size, as CentreOnScreen does for the
  // main window.
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect s = screen->geometry();
    about_->move(s.x() + s.width() / 2 - about_->width() / 2, s.y() + s.height() / 2 - about_->height() / 2);
  }
  about_->exec();
}

void TForm1::AfterDoneClick(int index) {
  // With preferences attached, the choice goes through them and comes back through
  // AfterDoneChanged. Without them, the menu is updated directly.
  if (preferences_)
    preferences_->SetAfterDone(index);
  else
    PreferencesAfterDoneChanged(index);
}

void TForm1::PreferencesAfterDoneChanged(int index) {
  const QList<QAction*> items = AfterDoneGroup->actions();
  // Out-of-range indexes are ignored. Checking one item of the exclusive group unchecks the rest.
  if (index >= 0 && index < items.size()) items[index]->setChecked(true);
}

}  // namespace vm
