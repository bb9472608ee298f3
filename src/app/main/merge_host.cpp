/*
 * Connects the main window's "Merge" button and Tools "Merge" item to one merge editor, made once
 * as the form's child over the workspace's merge groups. A click fills the editor's lists from the
 * list's top-level nodes and keeps the merged items as found. On OK, TMergeRebuild rebuilds the
 * list's nodes, describing each new file through the form's MainProbe. The added entries are then
 * selected so the default profile reaches only them.
 */
#include "app/main/merge_host.h"

#include "app/main/main_window.h"
#include "core/list/describe_file.h"
#include "editors/merge/merge_rebuild.h"

namespace vm {

TMergeHost::TMergeHost(TForm1& form) : QObject(&form), form_(form) {
  TWorkspaceState& w = form_.Workspace();
  editor_ = new TForm_Merge(w.MergeGroups, w.MergeGroupIDs, w.NextEntryID, &form_);
  ShowEditor = [](TForm_Merge& editor) { return editor.exec() == QDialog::Accepted; };
  // Tab reaches it after "Effect".
  QWidget::setTabOrder(form_.button_effect, form_.button_merge);
  QWidget::setTabOrder(form_.button_merge, form_.GlimButton_RUN);
  connect(form_.button_merge, &QPushButton::clicked, this, [this] { button_mergeClick(); });
  // The menu item does nothing while the button is disabled, so both routes follow the same
  // enabled state.
  connect(form_.Action("Merge1"), &QAction::triggered, this, [this] {
    if (form_.button_merge->isEnabled()) button_mergeClick();
  });
}

void TMergeHost::button_mergeClick() {
  TMergeLists& lists = editor_->Lists();
  lists.Clear();
  form_.ListBox1->clear();
  savedMergeEntries_.clear();
  for (const auto& node : form_.Tree1->Tree().TopLevel()) {
    const TTree& entry = node->Data;
    // Plain entries go to the editor as available files; merged items go with their files and are
    // also listed by ID in ListBox1.
    if (node->Kind() != TNodeKind::MergedItem) {
      lists.AddAvailable(entry.FilePath, entry.ID);
      continue;
    }
    // A merged item with no path ends the click at once, and the editor is not shown.
    if (entry.FilePath.empty()) return;
    form_.ListBox1->addItem(QString::number(entry.ID));
    savedMergeEntries_.push_back(entry);
    std::vector<std::string> paths, ids;
    for (const auto& child : node->Children()) {
      if (child->Kind() != TNodeKind::MergedFile) break;  // the "Effect" node ends the files
      paths.push_back(child->Data.FilePath);
      ids.push_back(std::to_string(child->Data.ID));
    }
    lists.AddMergedItem(entry.FilePath, entry.ID, paths, ids);
  }
  if (!ShowEditor(*editor_)) return;  // Cancel leaves the list as it was

  TWorkspaceState& w = form_.Workspace();
  TConversionList& list = *form_.Tree1;
  TMergeRebuild rebuild(list.Tree(), w.NextEntryID, [this](const std::string& path, TTree& entry) {
    std::string error;
    const bool ok = DescribeFile(*form_.MainProbe, path, entry, error);
    // The probe is closed after every file, whether or not the description succeeded.
    form_.MainProbe->Close();
    return ok;
  });
  // ListBusy stays set from the model reset until the profile has been applied.
  w.ListBusy = true;
  list.Model()->BeginReset();
  // The nodes are made afresh; no editor may keep the old record.
  list.SetCurrentEntry(nullptr);
  const std::vector<TListNode*> added = rebuild.Apply(lists, savedMergeEntries_);
  list.Model()->EndReset();
  for (const auto& node : list.Tree().TopLevel())
    if (node->Data.IsMerged && !node->Children().empty()) list.expand(list.Model()->IndexOf(node.get()));
  // The entries that came out of the editor get the default profile; the others keep theirs.
  list.selectionModel()->clearSelection();
  for (TListNode* node : added)
    list.selectionModel()->select(list.Model()->IndexOf(node),
                                  QItemSelectionModel::Select | QItemSelectionModel::Rows);
  // When nothing was added, the selection stays empty and no profile is applied.
  if (!added.empty()) form_.ProfileControls()->ApplyProfile(w.DefaultProfile);
  w.ListBusy = false;
  list.Repaint();
}

}  // namespace vm
