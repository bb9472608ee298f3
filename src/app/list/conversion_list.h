#pragma once
// Tree1: the conversion list. Adds files (dialog, folder, drop), removes, clears, selects and
// checks entries, keeps the window's commands enabled by its rules and hands the selected
// entry's settings to the profile controls.
#include <QList>
#include <QMenu>
#include <QStringList>
#include <QTreeView>
#include <functional>
#include <string>
#include <vector>

#include "app/list/list_model.h"
#include "core/list/entry_tree.h"
#include "core/list/list_rules.h"
#include "core/list/workspace_state.h"
#include "media/custom_av_probe.h"

class QFileDialog;
class QPlainTextEdit;

namespace vm {

// What the list asks of the profile part (the profile controls implement it).
class TListSettingsHost {
 public:
  virtual ~TListSettingsHost() = default;
  // Applies the profile to the selected entries (adding files: the one new entry).
  virtual void ApplyProfile(int index) = 0;
  virtual void ShowEntrySettings(TTree& entry) = 0;
  virtual void ClearSettings() = 0;
};

// The window's controls (buttons or menu items) that follow the list's rules.
struct TListCommandTargets {
  QList<QObject*> HasEntries;  // Edit "Clear", "Select All", "Check All", "Uncheck All"
  QList<QObject*>
      HasSelection;        // remove button, Edit "Remove", "Profile", "Merge", "Information", "Add Profile"
  QList<QObject*> Effect;  // button "Effect", Tools "Effects"
  QList<QObject*> Clip;    // button "Clip", Tools "Clip"
  QList<QObject*> Crop;    // button "Crop", Tools "Crop"
  QList<QObject*> Run;     // GlimButton_RUN, Actions "Start Conversion"
  QList<QObject*> AddButtons;  // the add buttons, off while files are added
};

class TConversionList : public QTreeView {
  Q_OBJECT
 public:
  TConversionList(TWorkspaceState& workspace, TCustomAVProbe& mainProbe, QWidget* parent = nullptr);

  void SetSettingsHost(TListSettingsHost* host) { host_ = host; }
  void SetCommandTargets(TListCommandTargets targets);
  // The hidden memo that collects probe errors (mmoLog); the list keeps its own copy too.
  void SetLogMemo(QPlainTextEdit* memo) { logMemo_ = memo; }
  // OpenDialog1 of the main window; without one the list makes its own.
  void SetOpenDialog(QFileDialog* dialog);
  // True while the progress window shows: the rules then leave the commands alone.
  void SetProgressShowing(bool showing) { progressShowing_ = showing; }

  TEntryTree& Tree() { return tree_; }
  TConversionListModel* Model() const { return model_; }
  const std::string& LogText() const { return log_; }
  QMenu* TreePopupMenu() const { return popup_; }

  // CurrentEntry: the entry an editor, the job builder or the merge works on.
  TTree* CurrentEntry() const { return currentEntry_; }
  void SetCurrentEntry(TTree* entry) { currentEntry_ = entry; }

  // Selected nodes, in display order.
  std::vector<TListNode*> SelectedNodes() const;
  // The entries a chosen profile goes to: the first selected node's entry, then every other
  // selected top-level node.
  std::vector<TTree*> ProfileTargets() const;
  // The top-level entry of the first selected node (nullptr without a selection).
  TListNode* FirstSelectedEntry() const;
  void SelectNode(TListNode* node);  // that node alone
  // The file the information window shows: the first selected node's source file (a merged
  // item's file shows itself); empty without a selection.
  std::string InformationFile() const;

  // Adding: every file in order; a file the probe cannot open is skipped and logged.
  void AddFiles(const QStringList& paths);
  void AddFolder(const QString& folder);
  // Files as "Add Files", folders as "Add Folder" (a drop, the command line, a second start).
  void AddPaths(const QStringList& paths);
  // Told once per add, drop or hand-over with every file that could not be opened and why.
  void SetWarning(std::function<void(const std::string&)> warn) { warn_ = std::move(warn); }
  // Asked before the keyboard removes more than one entry or an entry with edits.
  std::function<bool(const QString& question)> ConfirmRemoval;
  // Removal from the keyboard (Delete, or a key on the remove button).
  void RemoveFromKeyboard();
  // The columns fit their contents; the file name takes what is left.
  void FitColumns();
  // True while files are being added (the list changes many times in a row).
  bool Adding() const { return adding_ > 0; }
  // The list as restored from disk replaces the whole list (nothing selected).
  void ReplaceTree(TEntryTree tree);
  // Repaints the texts and re-applies the rules (after an entry's settings changed).
  void Repaint();
  // Replaces the entry's option node of that kind with a checked one holding the detail
  // lines, selects and expands it (used by the clip, crop and effect editors).
  TListNode* SetOptionNode(TListNode* entry, const std::string& kind,
                           const std::vector<std::string>& details);

  TListCommandState CommandState() const { return state_; }

  // Handlers of the window's commands.
  void GlimButton_addClick();  // the open dialog
  void AddFolder1Click();      // the folder browser
  void GlimButton_removeClick();
  void Clear1Click();
  void SelectAll1Click();
  void CheckAll1Click();
  void UncheckAll1Click();
  void Tree1Change();
  void Tree1AfterPaint();
  // The pop-up's items for the node under the mouse.
  void Tree1GetPopupMenu(const QModelIndex& index);

 signals:
  // The list became empty or got its first entry (MAIN_LOGO covers the empty list).
  void ListEmptyChanged(bool empty);
  // The selection names another file to preview; `durationText` is the 12-character total time.
  void PreviewFileChanged(const QString& path, const QString& durationText);
  // No selection any more (the preview stops and clears) or the list was cleared.
  void PreviewCleared();
  // Removing stops the player and resets the preview's time labels.
  void EntriesRemoved();
  void CommandStateChanged(const vm::TListCommandState& state);
  // Pop-up items that open other windows.
  void ChangeProfileRequested();
  void AddEffectRequested();
  void AddClipRequested();
  void AddCropRequested();
  void InformationRequested();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  bool viewportEvent(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

 private:
  // Adds one file as a new entry, selects it and gives it the default profile.
  bool AddOneFile(const std::string& path);
  void Log(const std::string& text);
  void BuildPopupMenu();
  void SetBusyCursor(bool busy);
  // Lower lines show only their first column: they use the row's whole width.
  void SpanLowerLines();
  // Unreadable files are gathered while an add runs and told once at its end.
  void BeginReport() { ++reportDepth_; }
  void EndReport();

  TWorkspaceState& workspace_;
  TCustomAVProbe& probe_;
  TEntryTree tree_;
  TConversionListModel* model_ = nullptr;
  TListSettingsHost* host_ = nullptr;
  TListCommandTargets targets_;
  QPlainTextEdit* logMemo_ = nullptr;
  QFileDialog* openDialog_ = nullptr;
  QMenu* popup_ = nullptr;
  std::string log_;
  std::function<void(const std::string&)> warn_;
  std::vector<std::string> unreadable_;
  int reportDepth_ = 0;
  TTree* currentEntry_ = nullptr;
  TListCommandState state_;
  bool progressShowing_ = false;
  bool wasEmpty_ = true;
  int adding_ = 0;  // nested adds (a drop adds files and folders)
  // The focus came by a key or from the program, or a key moved it since: the current row
  // is framed. A click shows by itself where the focus is.
  bool keyboardFocus_ = false;
};

}  // namespace vm

Q_DECLARE_METATYPE(vm::TListCommandState)
