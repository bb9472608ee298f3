/*
 * A QTreeView over TConversionListModel that shows tree_, the entries to convert, and keeps the
 * window's commands in step with it. Files, folders and drops go through AddPaths, AddFiles or
 * AddFolder to AddOneFile, which probes each file with probe_, appends an entry between the
 * model's add-row calls and selects it. Removal, clearing and tree replacement change tree_ only
 * inside a model reset. Selection changes run Tree1Change, which updates the preview file and
 * host_'s settings, and Tree1AfterPaint, which enables the targets and emits CommandStateChanged
 * when the state differs. workspace_.ListBusy keeps Tree1Change out during bulk adds, and the
 * report depth gathers unreadable files into one warning.
 */
#include "app/list/conversion_list.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCompleter>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFocusEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStyle>
#include <QWidget>
#include <algorithm>
#include <set>

#include "core/list/describe_file.h"
#include "core/list/media_files.h"
#include "platform/dialog_folders.h"
#include "service/focus_frame.h"

namespace vm {

namespace {

// Objects that are neither a widget nor an action are left alone.
void Enable(const QList<QObject*>& targets, bool on) {
  for (QObject* o : targets) {
    if (auto* w = qobject_cast<QWidget*>(o))
      w->setEnabled(on);
    else if (auto* a = qobject_cast<QAction*>(o))
      a->setEnabled(on);
  }
}

// The object name is how Tree1GetPopupMenu finds the action again to enable it.
QAction* PopupItem(QMenu* menu, const char* name, const char* caption) {
  QAction* a = menu->addAction(caption);
  a->setObjectName(name);
  return a;
}

// Local files and folders of a drag, empty when it carries none.
QStringList DroppedPaths(const QMimeData* mime) {
  // Non-local URLs are skipped, so a drag carrying only web links yields an empty list and is
  // refused.
  QStringList paths;
  if (!mime || !mime->hasUrls()) return paths;
  for (const QUrl& url : mime->urls())
    if (url.isLocalFile()) paths << url.toLocalFile();
  return paths;
}

// The least width at which a file name column says which file it is.
constexpr int kReadableNameWidth = 170;

// Whether removing the node takes edits along: an edit itself, or an entry holding one.
bool HoldsEdits(const TListNode& node) {
  // An Option or MergedItem node is an edit; any other node holds edits when some descendant is
  // one, found recursively.
  if (node.Kind() == TNodeKind::Option || node.Kind() == TNodeKind::MergedItem) return true;
  return std::any_of(node.Children().begin(), node.Children().end(),
                     [](const auto& child) { return HoldsEdits(*child); });
}

}  // namespace

TConversionList::TConversionList(TWorkspaceState& workspace, TCustomAVProbe& mainProbe, QWidget* parent)
    : QTreeView(parent), workspace_(workspace), probe_(mainProbe) {
  // Lets TListCommandState travel through queued signal connections.
  qRegisterMetaType<vm::TListCommandState>();
  setObjectName("Tree1");
  // The model reads tree_ directly, so tree_ may change only between the model's begin and end
  // calls.
  model_ = new TConversionListModel(tree_, this);
  setModel(model_);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setRootIsDecorated(true);
  setItemsExpandable(true);
  setExpandsOnDoubleClick(true);
  setAcceptDrops(true);
  setDropIndicatorShown(false);
  // Drops are accepted from outside only; rows are never dragged within the list.
  setDragDropMode(QAbstractItemView::DropOnly);
  setContextMenuPolicy(Qt::DefaultContextMenu);
  setUniformRowHeights(true);
  header()->setSectionsMovable(true);
  header()->setSectionResizeMode(QHeaderView::Interactive);
  // FitColumns sizes them to their contents once the list has its width; "States" takes
  // what a vertical scroll bar leaves.
  header()->setStretchLastSection(true);
  header()->setMinimumSectionSize(40);
  header()->setDefaultSectionSize(80);
  setColumnWidth(TConversionListModel::ColFileName, 150);
  setColumnWidth(TConversionListModel::ColDuration, 64);
  setColumnWidth(TConversionListModel::ColSize, 70);
  setColumnWidth(TConversionListModel::ColProfile, 110);
  setColumnWidth(TConversionListModel::ColEstimatedSize, 90);
  BuildPopupMenu();

  // Tree1Change first updates the preview and settings for the new selection, then Tree1AfterPaint
  // recomputes what the commands may do.
  connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
    Tree1Change();
    Tree1AfterPaint();
  });
  connect(model_, &TConversionListModel::NodeChecked, this, [this] { Tree1AfterPaint(); });
  // Column spans belong to rows, so new or reset rows need spanning again.
  connect(model_, &QAbstractItemModel::modelReset, this, [this] {
    SpanLowerLines();
    FitColumns();
    Tree1AfterPaint();
  });
  connect(model_, &QAbstractItemModel::rowsInserted, this, [this] {
    SpanLowerLines();
    FitColumns();
    Tree1AfterPaint();
  });
  connect(model_, &QAbstractItemModel::dataChanged, this, [this] { FitColumns(); });
  // The default asks in a dialog with No as the default button; RemoveFromKeyboard calls it only
  // when it is set.
  ConfirmRemoval = [this](const QString& question) {
    return QMessageBox::question(window(), "Vidmoor", question, QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
  };
}

// Every column from ColDuration on gets the larger of its contents and its header hint; the file
// name gets the width that is left.
void TConversionList::FitColumns() {
  using M = TConversionListModel;
  QHeaderView* h = header();
  // Twice the header margin plus 4 px of slack, added to the width of "Converting".
  const int margin = 2 * style()->pixelMetric(QStyle::PM_HeaderMargin) + 4;
  int widths[M::ColumnCount] = {};
  int others = 0;
  for (int c = M::ColDuration; c < M::ColumnCount; ++c) {
    widths[c] = std::max(sizeHintForColumn(c), h->sectionSizeHint(c));
    // "States" keeps room for its longest text, which comes later in a run.
    if (c == M::ColStates)
      widths[c] = std::max(
          {widths[c], fontMetrics().horizontalAdvance("Converting") + margin, h->defaultSectionSize()});
    others += widths[c];
  }
  // Room for a vertical scroll bar whether it shows or not, so one more entry never brings
  // a horizontal one.
  const int room = viewport()->width() - others -
                   (verticalScrollBar()->isVisible() ? 0 : style()->pixelMetric(QStyle::PM_ScrollBarExtent));
  // The file name comes first: a long profile name gives way (elided) until it shows.
  const int nameWanted = std::max(h->sectionSizeHint(M::ColFileName), kReadableNameWidth);
  // Example: viewport 600, others 500, scroll bar showing, so room is 100; nameWanted 170, profile
  // 200 with a least of 85: give = clamp(70, 0, 115) = 70, leaving profile 130 and name 170.
  if (room < nameWanted) {
    const int profileLeast = std::max(h->sectionSizeHint(M::ColProfile), kReadableNameWidth / 2);
    const int give = std::clamp(nameWanted - room, 0, std::max(0, widths[M::ColProfile] - profileLeast));
    widths[M::ColProfile] -= give;
    widths[M::ColFileName] = room + give;
  } else {
    widths[M::ColFileName] = room;
  }
  // The file name never goes below its header hint, even if the columns then overflow.
  widths[M::ColFileName] = std::max(widths[M::ColFileName], h->sectionSizeHint(M::ColFileName));
  for (int c = 0; c < M::ColumnCount; ++c) setColumnWidth(c, widths[c]);
}

// Rows below the top level, except MergedFile rows, show their text across all columns from the
// first.
void TConversionList::SpanLowerLines() {
  for (TListNode* n : tree_.AllNodes())
    if (n->Level() > 0 && n->Kind() != TNodeKind::MergedFile) {
      const QModelIndex index = model_->IndexOf(n);
      setFirstColumnSpanned(index.row(), index.parent(), true);
    }
}

// The base class handles the resize first, so the widths fit the new viewport width.
bool TConversionList::viewportEvent(QEvent* event) {
  const bool done = QTreeView::viewportEvent(event);
  if (event->type() == QEvent::Resize) FitColumns();
  return done;
}

void TConversionList::BuildPopupMenu() {
  popup_ = new QMenu(this);
  popup_->setObjectName("TreePopupMenu");
  connect(PopupItem(popup_, "ChangeProfile1", "Change Profile"), &QAction::triggered, this,
          &TConversionList::ChangeProfileRequested);
  popup_->addSeparator();
  connect(PopupItem(popup_, "AddEffect1", "Add Effect"), &QAction::triggered, this,
          &TConversionList::AddEffectRequested);
  connect(PopupItem(popup_, "AddClip1", "Add Clip"), &QAction::triggered, this,
          &TConversionList::AddClipRequested);
  connect(PopupItem(popup_, "AddCrop1", "Add Crop"), &QAction::triggered, this,
          &TConversionList::AddCropRequested);
  popup_->addSeparator();
  connect(PopupItem(popup_, "Remove2", "Remove"), &QAction::triggered, this,
          [this] { GlimButton_removeClick(); });
  connect(PopupItem(popup_, "Clear2", "Clear"), &QAction::triggered, this, [this] { Clear1Click(); });
  popup_->addSeparator();
  connect(PopupItem(popup_, "CheckAll2", "Check All"), &QAction::triggered, this,
          [this] { CheckAll1Click(); });
  connect(PopupItem(popup_, "UncheckAll2", "Uncheck All"), &QAction::triggered, this,
          [this] { UncheckAll1Click(); });
  popup_->addSeparator();
  connect(PopupItem(popup_, "Information2", "Information"), &QAction::triggered, this,
          &TConversionList::InformationRequested);
}

// Applies the current command state to the new targets at once; the add buttons start enabled.
void TConversionList::SetCommandTargets(TListCommandTargets targets) {
  targets_ = std::move(targets);
  Tree1AfterPaint();
  Enable(targets_.AddButtons, true);
}

void TConversionList::SetOpenDialog(QFileDialog* dialog) {
  openDialog_ = dialog;
}

// Nodes come back in tree order from AllNodes, not in the order they were selected, and each node
// appears once.
std::vector<TListNode*> TConversionList::SelectedNodes() const {
  std::vector<TListNode*> nodes;
  if (!selectionModel()) return nodes;
  std::set<const TListNode*> selected;
  for (const QModelIndex& i : selectionModel()->selectedRows(0)) selected.insert(model_->NodeOf(i));
  for (TListNode* n : tree_.AllNodes())
    if (selected.count(n)) nodes.push_back(n);
  return nodes;
}

TListNode* TConversionList::FirstSelectedEntry() const {
  const std::vector<TListNode*> nodes = SelectedNodes();
  // The entry owning the first selected node in tree order, or null with no selection.
  return nodes.empty() ? nullptr : nodes.front()->TopLevel();
}

// The first selected node's entry comes first, then every other selected top-level entry. A
// selected child of a second entry does not add that entry, and the first entry is never listed
// twice.
std::vector<TTree*> TConversionList::ProfileTargets() const {
  std::vector<TTree*> entries;
  const std::vector<TListNode*> nodes = SelectedNodes();
  if (nodes.empty()) return entries;
  TListNode* first = nodes.front()->TopLevel();
  entries.push_back(&first->Data);
  for (TListNode* n : nodes)
    if (n->Level() == 0 && n != first) entries.push_back(&n->Data);
  return entries;
}

std::string TConversionList::InformationFile() const {
  const std::vector<TListNode*> nodes = SelectedNodes();
  // Empty when nothing is selected.
  return nodes.empty() ? std::string() : PreviewFileOf(*nodes.front());
}

// Null clears the selection; otherwise the node becomes current and its whole row the only
// selection.
void TConversionList::SelectNode(TListNode* node) {
  if (!node) {
    selectionModel()->clearSelection();
    return;
  }
  const QModelIndex index = model_->IndexOf(node);
  selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

// The text is kept in log_ and also shown in the memo when one is attached.
void TConversionList::Log(const std::string& text) {
  log_ += text + "\n";
  if (logMemo_) logMemo_->appendPlainText(QString::fromStdString(text));
}

// Override cursors stack, so each true must be matched by one false.
void TConversionList::SetBusyCursor(bool busy) {
  if (busy)
    QApplication::setOverrideCursor(Qt::WaitCursor);
  else
    QApplication::restoreOverrideCursor();
}

bool TConversionList::AddOneFile(const std::string& path) {
  // Lets the window repaint between files of a long add.
  QCoreApplication::processEvents();
  TTree entry;
  std::string error;
  if (!DescribeFile(probe_, path, entry, error)) {
    Log(error.empty() ? "Cannot open " + path : error);
    // The reason names the file itself where the library told one.
    if (error.empty()) error = "cannot be opened";
    // Example: "/a/b.mp4: Invalid data" starts with the path and is kept as it is; "Invalid data"
    // becomes "/a/b.mp4: Invalid data".
    unreadable_.push_back(error.rfind(path, 0) == 0 ? error : path + ": " + error);
    return false;
  }
  // Each added entry takes the next ID, so IDs are not reused while the workspace lasts.
  InitNewEntry(entry, path, workspace_.NextEntryID++);
  const int row = tree_.TopLevelCount();
  // The new entry always goes at the end, one row after the last top-level entry.
  model_->BeginAddRows(nullptr, row, row);
  TListNode* node = tree_.AddEntry(std::move(entry));
  model_->RowsAdded(nullptr, row, row);
  // The empty-to-filled signal is sent only for the first entry after the list was empty.
  if (wasEmpty_) {
    wasEmpty_ = false;
    emit ListEmptyChanged(false);
  }
  SelectNode(node);
  // The default profile is applied through host_ while the new entry is the selection.
  if (host_) host_->ApplyProfile(workspace_.DefaultProfile);
  // Closing the probe keeps the file from staying open after it is described.
  probe_.Close();
  return true;
}

// An empty list returns before the report depth changes, so nothing needs closing.
void TConversionList::AddFiles(const QStringList& paths) {
  if (paths.isEmpty()) return;
  BeginReport();
  ++adding_;
  SetBusyCursor(true);
  workspace_.ListBusy = true;
  Enable(targets_.AddButtons, false);
  for (int i = 0; i < paths.size(); ++i) {
    // The last file's selection updates the preview and the quick settings.
    if (i == paths.size() - 1) workspace_.ListBusy = false;
    // A file that throws is logged and skipped; the rest are still added.
    try {
      AddOneFile(QFileInfo(paths[i]).absoluteFilePath().toStdString());
    } catch (...) {
      Log("Cannot add " + paths[i].toStdString());
    }
  }
  workspace_.ListBusy = false;
  Enable(targets_.AddButtons, true);
  SetBusyCursor(false);
  setFocus();
  --adding_;
  Tree1AfterPaint();
  EndReport();
}

// Unlike AddFiles, ListBusy stays set through every file and Tree1Change runs once at the end, and
// the add buttons stay enabled.
void TConversionList::AddFolder(const QString& folder) {
  const std::vector<std::string> files = FolderMediaFiles(folder.toStdString());
  BeginReport();
  ++adding_;
  QCoreApplication::processEvents();
  SetBusyCursor(true);
  workspace_.ListBusy = true;
  for (const std::string& file : files) {
    try {
      AddOneFile(file);
    } catch (...) {
      // One file's failure does not end the scan.
      Log("Cannot add " + file);
    }
  }
  workspace_.ListBusy = false;
  SetBusyCursor(false);
  setFocus();
  Tree1Change();
  --adding_;
  Tree1AfterPaint();
  QCoreApplication::processEvents();
  EndReport();
}

// Plain files are batched, and a folder first flushes the files before it, so entries keep the
// order of the paths. The outer report gathers every unreadable file into one warning.
void TConversionList::AddPaths(const QStringList& paths) {
  BeginReport();
  QStringList files;
  for (const QString& p : paths) {
    if (QFileInfo(p).isDir()) {
      AddFiles(files);
      files.clear();
      AddFolder(p);
    } else {
      files << p;
    }
  }
  AddFiles(files);
  EndReport();
}

void TConversionList::EndReport() {
  // Only the outermost EndReport warns, and only when some file failed; the list is emptied before
  // the warning goes out.
  if (--reportDepth_ > 0 || unreadable_.empty()) return;
  std::string text =
      unreadable_.size() == 1 ? "This file cannot be opened:" : "These files cannot be opened:";
  for (const std::string& line : unreadable_) text += "\n" + line;
  unreadable_.clear();
  if (warn_) warn_(text);
}

// One dialog is made lazily, parented to the window, and reused, so later calls keep its state.
void TConversionList::GlimButton_addClick() {
  QFileDialog* dialog = openDialog_;
  if (!dialog) {
    openDialog_ = dialog = new QFileDialog(window());
    dialog->setObjectName("OpenDialog1");
  }
  QStringList filters;
  for (const TFileFilter& f : OpenDialogFilters()) filters << QString::fromStdString(QtFilterText(f));
  dialog->setFileMode(QFileDialog::ExistingFiles);
  dialog->setNameFilters(filters);
  // Preselects the all-media filter by its index in the filter list.
  dialog->selectNameFilter(filters[kAllMediaFilter]);
  dialog->setOption(QFileDialog::ReadOnly, false);
  dialog->setDirectory(DialogStartFolder());
  const int result = dialog->exec();
  // The name box's completion list is a window of its own: Enter in it leaves it open.
  for (QCompleter* completer : dialog->findChildren<QCompleter*>())
    if (completer->popup()) completer->popup()->hide();
  if (result != QDialog::Accepted) return;
  const QStringList files = dialog->selectedFiles();
  RememberDialogFolder(files);
  AddFiles(files);
}

void TConversionList::AddFolder1Click() {
  const QString folder =
      QFileDialog::getExistingDirectory(window(), "Please Select Folder...", DialogStartFolder());
  if (folder.isEmpty()) return;
  RememberDialogFolder(folder);
  AddFolder(folder);
}

// PrepareRemoval decides what goes; false removes nothing and sends no signal.
void TConversionList::GlimButton_removeClick() {
  std::vector<TListNode*> toDelete;
  if (!PrepareRemoval(SelectedNodes(), toDelete)) return;
  emit EntriesRemoved();
  // currentEntry_ is cleared first so it never points into a deleted entry.
  for (TListNode* n : toDelete)
    if (n->Level() == 0 && &n->Data == currentEntry_) currentEntry_ = nullptr;
  model_->BeginReset();
  tree_.Delete(toDelete);
  model_->EndReset();
  // A model reset collapses the rows, so everything is expanded again.
  expandAll();
  SelectNode(tree_.LastNode());
  // When nothing is left to select, the settings panel is cleared as well.
  if (SelectedNodes().empty() && host_) host_->ClearSettings();
  if (tree_.Empty()) {
    wasEmpty_ = true;
    emit ListEmptyChanged(true);
  }
  Tree1AfterPaint();
}

void TConversionList::RemoveFromKeyboard() {
  // A key is easily pressed by mistake: more than one entry, or edits, go only when confirmed.
  int entries = 0;
  bool edits = false;
  for (TListNode* n : SelectedNodes()) {
    // Detail lines are neither entries nor edits, so they never trigger the question.
    if (n->Kind() == TNodeKind::Detail) continue;
    if (n->Level() == 0) ++entries;
    edits = edits || HoldsEdits(*n);
  }
  // Example: one entry with no option or merge goes at once; two entries, or one with an effect
  // option, ask first.
  if ((entries > 1 || edits) && ConfirmRemoval) {
    const QString question =
        entries > 1    ? QString("Remove the %1 selected entries from the list?").arg(entries)
        : entries == 1 ? QString("Remove the selected entry and its edits from the list?")
                       : QString("Remove the selected edits from the list?");
    if (!ConfirmRemoval(question)) return;
  }
  GlimButton_removeClick();
}

// currentEntry_ is dropped before the reset so nothing points into the cleared tree.
void TConversionList::Clear1Click() {
  currentEntry_ = nullptr;
  model_->BeginReset();
  tree_.Clear();
  model_->EndReset();
  workspace_.PreviewFile.clear();
  if (host_) host_->ClearSettings();
  emit PreviewCleared();
  wasEmpty_ = true;
  emit ListEmptyChanged(true);
  Tree1AfterPaint();
}

void TConversionList::ReplaceTree(TEntryTree tree) {
  currentEntry_ = nullptr;
  model_->BeginReset();
  tree_ = std::move(tree);
  model_->EndReset();
  expandAll();
  // ListEmptyChanged is sent only when the new tree changes whether the list is empty.
  if (wasEmpty_ != tree_.Empty()) {
    wasEmpty_ = tree_.Empty();
    emit ListEmptyChanged(wasEmpty_);
  }
  Tree1AfterPaint();
}

void TConversionList::SelectAll1Click() {
  selectAll();
}

void TConversionList::CheckAll1Click() {
  // Only top-level entries are checked; Repaint refreshes every row's data.
  tree_.CheckAllTopLevel(true);
  Repaint();
}

void TConversionList::UncheckAll1Click() {
  tree_.CheckAllTopLevel(false);
  Repaint();
}

void TConversionList::Repaint() {
  model_->RefreshAll();
  viewport()->update();
  Tree1AfterPaint();
}

TListNode* TConversionList::SetOptionNode(TListNode* entry, const std::string& kind,
                                          const std::vector<std::string>& details) {
  // A null entry changes nothing and returns null.
  if (!entry) return nullptr;
  model_->BeginReset();
  // Each details line becomes a child of the returned option node, holding the text in FileName;
  // the whole change happens inside one model reset.
  TListNode* option = tree_.ReplaceOption(entry, kind);
  for (const std::string& line : details) {
    TTree detail;
    detail.FileName = line;
    tree_.AddChild(option, std::move(detail), false, false);
  }
  model_->EndReset();
  expandAll();
  SelectNode(option);
  return option;
}

void TConversionList::Tree1Change() {
  // Skipped while a bulk add runs; setting ListBusy below also stops the selection signals raised
  // during the work from coming back in.
  if (workspace_.ListBusy) return;
  const std::vector<TListNode*> selected = SelectedNodes();
  if (selected.empty()) {
    if (host_) host_->ClearSettings();
    return;
  }
  // With several rows selected, the preview and settings stay as they were.
  if (selected.size() > 1) return;
  TListNode* node = selected.front();
  workspace_.ListBusy = true;
  try {
    const std::string file = PreviewFileOf(*node);
    if (file != workspace_.PreviewFile) {
      SetBusyCursor(true);
      std::string duration;
      // The probe runs only when the preview file changes; a file that cannot be opened gets an
      // empty duration.
      if (probe_.Open(file))
        duration = DurationTextOf(probe_.GetInfoText(), 12);
      else
        probe_.Close();
      workspace_.PreviewFile = file;
      SetBusyCursor(false);
      emit PreviewFileChanged(QString::fromStdString(file), QString::fromStdString(duration));
    }
    TTree& entry = node->TopLevel()->Data;
    if (host_) {
      // An entry whose ProfileIndex is -1 shows cleared settings.
      if (entry.ProfileIndex == -1)
        host_->ClearSettings();
      else
        host_->ShowEntrySettings(entry);
    }
  } catch (...) {
    // A failed preview leaves the selection usable.
  }
  workspace_.ListBusy = false;
}

void TConversionList::Tree1AfterPaint() {
  // Commands stay as they are while progress is showing.
  if (progressShowing_) return;
  std::vector<const TListNode*> selected;
  for (TListNode* n : SelectedNodes()) selected.push_back(n);
  const TListCommandState state = ListCommandState(tree_, selected);
  Enable(targets_.HasEntries, state.HasEntries);
  Enable(targets_.HasSelection, state.HasSelection);
  Enable(targets_.Effect, state.Effect);
  Enable(targets_.Clip, state.Clip);
  Enable(targets_.Crop, state.Crop);
  Enable(targets_.Run, state.Run);
  // The preview is cleared only when the selection goes from some to none.
  if (state_.HasSelection && !state.HasSelection) {
    workspace_.PreviewFile.clear();
    emit PreviewCleared();
  }
  const bool changed = !(state == state_);
  state_ = state;
  // The signal is sent only when the state actually changed.
  if (changed) emit CommandStateChanged(state_);
}

void TConversionList::Tree1GetPopupMenu(const QModelIndex& index) {
  TListNode* node = model_->NodeOf(index);
  // A click on empty space gives a null node, which PopupState handles; Clear and the check
  // commands stay enabled anyway.
  const bool selected = node && selectionModel()->isRowSelected(index.row(), index.parent());
  const TPopupState s = PopupState(node, selected);
  const auto set = [this](const char* name, bool on) {
    if (QAction* a = popup_->findChild<QAction*>(name)) a->setEnabled(on);
  };
  set("ChangeProfile1", s.ChangeProfile);
  set("AddEffect1", s.AddEffect);
  set("AddClip1", s.AddClip);
  set("AddCrop1", s.AddCrop);
  set("Remove2", s.Remove);
  set("Information2", s.Information);
  set("Clear2", true);
  set("CheckAll2", true);
  set("UncheckAll2", true);
}

void TConversionList::contextMenuEvent(QContextMenuEvent* event) {
  const QModelIndex index = indexAt(viewport()->mapFromGlobal(event->globalPos()));
  // A right click selects the node under the mouse unless it already belongs to the selection.
  if (index.isValid() && !selectionModel()->isRowSelected(index.row(), index.parent()) &&
      (model_->flags(index) & Qt::ItemIsSelectable))
    SelectNode(model_->NodeOf(index));
  Tree1GetPopupMenu(index);
  popup_->popup(event->globalPos());
}

void TConversionList::paintEvent(QPaintEvent* event) {
  QTreeView::paintEvent(event);
  // The frame shows only after keyboard use and while the list has focus.
  if (!keyboardFocus_ || !hasFocus()) return;
  // The style shows the selected rows but not where the keyboard is: the current row, or the
  // whole list when it has none, gets the frame the image buttons draw.
  QRect frame = viewport()->rect();
  const QModelIndex current = currentIndex();
  if (current.isValid()) {
    const QRect cell = visualRect(current);
    // An off-screen current row leaves the frame around the whole viewport.
    if (cell.isValid()) frame = QRect(0, cell.top(), viewport()->width(), cell.height());
  }
  QPainter painter(viewport());
  DrawFocusFrame(painter, frame.adjusted(1, 1, -2, -2));
}

void TConversionList::focusInEvent(QFocusEvent* event) {
  // Focus gained by mouse hides the frame; by Tab or any other reason it shows.
  keyboardFocus_ = event->reason() != Qt::MouseFocusReason;
  QTreeView::focusInEvent(event);
  viewport()->update();
}

void TConversionList::focusOutEvent(QFocusEvent* event) {
  QTreeView::focusOutEvent(event);
  viewport()->update();
}

void TConversionList::mousePressEvent(QMouseEvent* event) {
  // A click hides the frame until the next key press.
  keyboardFocus_ = false;
  QTreeView::mousePressEvent(event);
  viewport()->update();
}

void TConversionList::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
  QTreeView::currentChanged(current, previous);
  // The frame spans the row, wider than the cells the view repaints.
  viewport()->update();
}

void TConversionList::keyPressEvent(QKeyEvent* event) {
  if (!keyboardFocus_) {
    keyboardFocus_ = true;
    viewport()->update();
  }
  // Delete goes through RemoveFromKeyboard, which may ask first, instead of removing at once.
  if (event->matches(QKeySequence::Delete)) {
    RemoveFromKeyboard();
    return;
  }
  if (event->matches(QKeySequence::SelectAll)) {
    SelectAll1Click();
    return;
  }
  QTreeView::keyPressEvent(event);
}

void TConversionList::dragEnterEvent(QDragEnterEvent* event) {
  // Only drags carrying local paths are accepted, always as a copy.
  if (DroppedPaths(event->mimeData()).isEmpty()) {
    event->ignore();
    return;
  }
  event->setDropAction(Qt::CopyAction);
  event->accept();
}

void TConversionList::dragMoveEvent(QDragMoveEvent* event) {
  if (DroppedPaths(event->mimeData()).isEmpty()) {
    event->ignore();
    return;
  }
  event->setDropAction(Qt::CopyAction);
  event->accept();
}

void TConversionList::dropEvent(QDropEvent* event) {
  const QStringList paths = DroppedPaths(event->mimeData());
  if (paths.isEmpty()) {
    event->ignore();
    return;
  }
  event->setDropAction(Qt::CopyAction);
  event->accept();
  // Files and folders are added in the order they were dropped.
  AddPaths(paths);
}

}  // namespace vm
