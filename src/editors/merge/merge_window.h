#pragma once
// TForm_Merge: the merge editor. The user groups the list's files into merged items, orders
// each item's files, splits items and renames them in place; the lists themselves live in
// TMergeLists.
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "editors/merge/merge_lists.h"

namespace vm {

class TForm_Merge : public QDialog {
  Q_OBJECT
 public:
  // The merged items' files live in the workspace's groups; new items take their identifiers
  // from `nextEntryId`.
  TForm_Merge(TStringGroups& groups, TStringGroups& groupIds, int& nextEntryId, QWidget* parent = nullptr);

  TMergeLists& Lists() { return lists_; }

  // Handlers (the window's events call them; tests too).
  void FormActivate();
  void ListBox1ListBoxClick();
  void ListBox2ListBoxClick();
  void ListBox3ListBoxClick();
  void ListBox1Enter();
  void ListBox2Enter();
  void ListBox3Enter();
  void button_mergeClick();
  void button_splitClick();
  void Button_upClick();
  void button_downClick();
  void GlimButton_1Click();
  void GlimButton2Click();
  void ListBox2ListBoxDblClick();
  void Edit1Exit();

  QListWidget* ListBox1 = nullptr;  // available files, several selectable
  QListWidget* ListBox2 = nullptr;  // merged items
  QListWidget* ListBox3 = nullptr;  // files of the current merged item
  QPushButton* button_merge = nullptr;
  QPushButton* button_split = nullptr;
  QPushButton* Button_up = nullptr;
  QPushButton* button_down = nullptr;
  QPushButton* GlimButton_1 = nullptr;  // selected files into the current merged item
  QPushButton* GlimButton2 = nullptr;   // the selected file back out
  QPushButton* Button_OK = nullptr;
  QPushButton* Button_Cancel = nullptr;
  QLineEdit* Edit1 = nullptr;  // renames a merged item in place

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void FormCreate();
  // The widgets show the lists again; the selection is set by the caller.
  void Fill(QListWidget* widget, const std::vector<std::string>& lines, bool filePictures);
  void FillAll();
  std::vector<int> SelectedRows(QListWidget* widget) const;
  int SelectedRow(QListWidget* widget) const;
  void SelectRow(QListWidget* widget, int row);
  void Deselect(QListWidget* widget);
  void StartRename();
  // Enabled while two or more files are available.
  void UpdateMergeButton();

  TMergeLists lists_;
  int& nextEntryId_;
  int renameRow_ = -1;
  bool updating_ = false;  // selections set from code run no click handler
};

}  // namespace vm
