/*
 * A modal dialog that drives TMergeLists through three list widgets: the available files, the
 * merged items, and the joining order of the merged item shown. Each handler changes lists_ first
 * and then refills the affected widgets from it with Fill, so the widgets are only a view of
 * lists_. Selection signals are ignored while updating_ is set. Fill, SelectRow and Deselect raise
 * that flag so their own changes don't rerun the click handlers. An event filter turns a list's
 * focus-in into its Enter handler, which clears the other lists' selections and enables only the
 * buttons that apply. The same filter handles renaming a merged item in place through the hidden
 * Edit1.
 */
#include "editors/merge/merge_window.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QShowEvent>
#include <QStyle>
#include <QTimer>

namespace vm {
namespace {

// With auto-default off, a focused button never becomes the default that Return presses; the
// filter uses Return for renaming.
QPushButton* Button(QWidget* parent, const char* name, const char* caption, const QRect& r) {
  auto* b = new QPushButton(caption, parent);
  b->setObjectName(name);
  b->setGeometry(r);
  b->setAutoDefault(false);
  return b;
}

QListWidget* List(QWidget* parent, const char* name, const QRect& r, QAbstractItemView::SelectionMode mode) {
  auto* list = new QListWidget(parent);
  list->setObjectName(name);
  list->setGeometry(r);
  list->setSelectionMode(mode);
  list->setIconSize(QSize(16, 16));
  return list;
}

void Caption(QWidget* parent, const char* text, int x, int y) {
  auto* label = new QLabel(text, parent);
  label->setGeometry(x, y, 300, 18);
}

}  // namespace

// lists_ works on the caller's group storage, and nextEntryId_ refers to the caller's counter, so
// merges advance it directly.
TForm_Merge::TForm_Merge(TStringGroups& groups, TStringGroups& groupIds, int& nextEntryId, QWidget* parent)
    : QDialog(parent), lists_(groups, groupIds), nextEntryId_(nextEntryId) {
  setObjectName("Form_Merge");
  setWindowTitle("Merge");
  setFixedSize(688, 436);
  setModal(true);
  Caption(this, "Files:", 12, 8);
  ListBox1 = List(this, "ListBox1", QRect(12, 28, 270, 330), QAbstractItemView::ExtendedSelection);
  Caption(this, "Merged Items:", 354, 8);
  ListBox2 = List(this, "ListBox2", QRect(354, 28, 322, 110), QAbstractItemView::SingleSelection);
  Caption(this, "Joining order:", 354, 148);
  ListBox3 = List(this, "ListBox3", QRect(354, 168, 322, 190), QAbstractItemView::SingleSelection);
  button_merge = Button(this, "button_merge", "Merge", QRect(12, 366, 90, 28));
  button_split = Button(this, "button_split", "Split", QRect(586, 142 - 2, 90, 24));
  Button_up = Button(this, "Button_up", "Move Up", QRect(354, 366, 90, 28));
  button_down = Button(this, "button_down", "Move Down", QRect(450, 366, 90, 28));
  GlimButton_1 = Button(this, "GlimButton_1", ">>", QRect(292, 220, 52, 28));
  GlimButton_1->setToolTip("Add the selected files to the merged item");
  GlimButton2 = Button(this, "GlimButton2", "<<", QRect(292, 260, 52, 28));
  GlimButton2->setToolTip("Take the selected file out of the merged item");
  Button_OK = Button(this, "Button_OK", "OK", QRect(494, 400, 86, 28));
  Button_Cancel = Button(this, "Button_Cancel", "Cancel", QRect(590, 400, 86, 28));
  Edit1 = new QLineEdit(this);
  Edit1->setObjectName("Edit1");
  // A frameless edit that StartRename lays over a merged item's line.
  Edit1->setFrame(false);

  connect(Button_OK, &QPushButton::clicked, this, &QDialog::accept);
  connect(Button_Cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(button_merge, &QPushButton::clicked, this, [this] { button_mergeClick(); });
  connect(button_split, &QPushButton::clicked, this, [this] { button_splitClick(); });
  connect(Button_up, &QPushButton::clicked, this, [this] { Button_upClick(); });
  connect(button_down, &QPushButton::clicked, this, [this] { button_downClick(); });
  connect(GlimButton_1, &QPushButton::clicked, this, [this] { GlimButton_1Click(); });
  connect(GlimButton2, &QPushButton::clicked, this, [this] { GlimButton2Click(); });
  // The guard keeps the handlers from running while Fill or SelectRow change the selection.
  connect(ListBox1, &QListWidget::itemSelectionChanged, this, [this] {
    if (!updating_) ListBox1ListBoxClick();
  });
  connect(ListBox2, &QListWidget::itemSelectionChanged, this, [this] {
    if (!updating_) ListBox2ListBoxClick();
  });
  connect(ListBox3, &QListWidget::itemSelectionChanged, this, [this] {
    if (!updating_) ListBox3ListBoxClick();
  });
  connect(ListBox2, &QListWidget::itemDoubleClicked, this, [this] { ListBox2ListBoxDblClick(); });
  // Focus changes and key presses on these four widgets are routed through eventFilter.
  for (QObject* o : {static_cast<QObject*>(ListBox1), static_cast<QObject*>(ListBox2),
                     static_cast<QObject*>(ListBox3), static_cast<QObject*>(Edit1)})
    o->installEventFilter(this);
  FormCreate();
}

void TForm_Merge::FormCreate() {
  Edit1->hide();
}

void TForm_Merge::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Each show requested by the program rebuilds the widgets from whatever lists_ holds at that
  // moment.
  if (!event->spontaneous()) FormActivate();
}

void TForm_Merge::Fill(QListWidget* widget, const std::vector<std::string>& lines, bool filePictures) {
  // The previous flag is restored rather than cleared, so a Fill nested inside another guarded
  // step keeps the guard up.
  const bool was = updating_;
  updating_ = true;
  widget->clear();
  // Files get a file icon, and merged items get a folder icon.
  const QIcon picture = style()->standardIcon(filePictures ? QStyle::SP_FileIcon : QStyle::SP_DirIcon);
  for (const std::string& line : lines)
    widget->addItem(new QListWidgetItem(picture, QString::fromStdString(line)));
  updating_ = was;
}

void TForm_Merge::FillAll() {
  Fill(ListBox1, lists_.ListBox1, true);
  Fill(ListBox2, lists_.ListBox2, false);
  Fill(ListBox3, lists_.ListBox3, true);
}

// Rows come back in ascending order; Merge and MoveIn rely on that order for the files they move.
std::vector<int> TForm_Merge::SelectedRows(QListWidget* widget) const {
  std::vector<int> rows;
  for (int i = 0; i < widget->count(); ++i)
    if (widget->item(i)->isSelected()) rows.push_back(i);
  return rows;
}

int TForm_Merge::SelectedRow(QListWidget* widget) const {
  const std::vector<int> rows = SelectedRows(widget);
  // -1 stands for no selection, and the first selected row is used otherwise.
  return rows.empty() ? -1 : rows.front();
}

void TForm_Merge::SelectRow(QListWidget* widget, int row) {
  const bool was = updating_;
  updating_ = true;
  widget->clearSelection();
  // A row outside the list, such as -1 after the last file has gone, leaves nothing selected.
  if (row >= 0 && row < widget->count()) {
    // ClearAndSelect also makes the row current, which ListBox1Enter and GlimButton_1Click read.
    widget->setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
  }
  updating_ = was;
}

void TForm_Merge::Deselect(QListWidget* widget) {
  const bool was = updating_;
  updating_ = true;
  widget->clearSelection();
  updating_ = was;
}

void TForm_Merge::FormActivate() {
  FillAll();
  Edit1->hide();
  Button_up->setEnabled(false);
  button_down->setEnabled(false);
  UpdateMergeButton();
  // Taking a file out needs at least three, because an item keeps two.
  GlimButton2->setEnabled(ListBox3->count() >= 3);
  // Adding needs a shown item that has files, plus available files.
  GlimButton_1->setEnabled(ListBox3->count() > 0 && ListBox1->count() > 0);
  button_split->setEnabled(SelectedRow(ListBox2) >= 0);
}

void TForm_Merge::ListBox1ListBoxClick() {
  const std::size_t selected = SelectedRows(ListBox1).size();
  UpdateMergeButton();
  GlimButton_1->setEnabled(selected >= 1 && ListBox3->count() > 0);
}

void TForm_Merge::ListBox2ListBoxClick() {
  // Split stays off unless a valid row loads below.
  button_split->setEnabled(false);
  const int row = SelectedRow(ListBox2);
  if (row < 0) return;
  // Makes the row current in lists_ and copies its group into ListBox3 before the widget is
  // refilled.
  lists_.ShowItem(row);
  Fill(ListBox3, lists_.ListBox3, true);
  button_split->setEnabled(true);
}

void TForm_Merge::ListBox3ListBoxClick() {
  Deselect(ListBox1);
  Deselect(ListBox2);
  const int row = SelectedRow(ListBox3);
  const int count = ListBox3->count();
  // With 4 files, row 0 enables only Down and row 3 enables only Up. With no selection (-1), row >
  // 0 fails and so does row >= 0, so both stay off.
  Button_up->setEnabled(row > 0);
  button_down->setEnabled(row >= 0 && row < count - 1);
  UpdateMergeButton();
  button_split->setEnabled(false);
  GlimButton_1->setEnabled(false);
  // Take-out needs a selected file and at least three files.
  GlimButton2->setEnabled(row >= 0 && count >= 3);
}

void TForm_Merge::ListBox3Enter() {
  ListBox3ListBoxClick();
}

void TForm_Merge::ListBox1Enter() {
  Deselect(ListBox2);
  Deselect(ListBox3);
  // Adding also needs a current row in the files list, not just files.
  GlimButton_1->setEnabled(ListBox3->count() > 0 && ListBox1->count() > 0 && ListBox1->currentRow() >= 0);
  Button_up->setEnabled(false);
  button_down->setEnabled(false);
  GlimButton2->setEnabled(false);
  button_split->setEnabled(false);
  UpdateMergeButton();
}

void TForm_Merge::ListBox2Enter() {
  Deselect(ListBox1);
  Deselect(ListBox3);
  button_split->setEnabled(SelectedRow(ListBox2) >= 0);
  for (QPushButton* b : {Button_up, button_down, GlimButton2, GlimButton_1}) b->setEnabled(false);
  UpdateMergeButton();
}

void TForm_Merge::UpdateMergeButton() {
  // Two available files are enough even without a selection, because button_mergeClick then takes
  // them all.
  button_merge->setEnabled(ListBox1->count() >= 2);
}

void TForm_Merge::button_mergeClick() {
  // Without a choice of two or more, all the available files go into the merged item.
  std::vector<int> rows = SelectedRows(ListBox1);
  // With 0 or 1 files selected, every row is used: one file selected among 5 merges all 5.
  if (rows.size() < 2) {
    rows.clear();
    for (int i = 0; i < ListBox1->count(); ++i) rows.push_back(i);
  }
  const int item = lists_.Merge(rows, nextEntryId_);
  // Merge rejects fewer than two valid rows and changes nothing.
  if (item < 0) return;
  FillAll();
  // Focusing ListBox2, and calling ListBox2Enter as well, clears the other lists' selections
  // before the new item is selected.
  ListBox2->setFocus();
  ListBox2Enter();
  // Selected under the guard, so ListBox2ListBoxClick doesn't run; Merge has already made the item
  // current, and FillAll showed its files.
  SelectRow(ListBox2, item);
  // ListBox2Enter ran before the new item was selected and so left Split disabled.
  button_split->setEnabled(true);
  UpdateMergeButton();
}

void TForm_Merge::button_splitClick() {
  const int row = SelectedRow(ListBox2);
  if (row < 0) return;
  // Split may clear ListBox3 when the item removed was the one shown, so every widget is refilled.
  lists_.Split(row);
  FillAll();
  button_split->setEnabled(false);
  UpdateMergeButton();
}

void TForm_Merge::GlimButton_1Click() {
  if (lists_.Current() < 0 || ListBox1->count() == 0) return;
  // The current row is remembered so the selection stays near the same place after the rows leave.
  const int current = ListBox1->currentRow();
  lists_.MoveIn(SelectedRows(ListBox1));
  Fill(ListBox1, lists_.ListBox1, true);
  Fill(ListBox3, lists_.ListBox3, true);
  UpdateMergeButton();
  if (ListBox1->count() == 0) {
    GlimButton_1->setEnabled(false);
    return;
  }
  // For example, with row 4 current among 5 files and two moved in, 3 rows remain, so row 2, the
  // last, is selected.
  SelectRow(ListBox1, current >= 0 && current < ListBox1->count() ? current : ListBox1->count() - 1);
}

void TForm_Merge::GlimButton2Click() {
  if (lists_.Current() < 0) return;
  const int row = SelectedRow(ListBox3);
  // MoveOut refuses a missing row or a group of two; the widgets are refilled either way.
  lists_.MoveOut(row);
  Fill(ListBox1, lists_.ListBox1, true);
  Fill(ListBox3, lists_.ListBox3, true);
  UpdateMergeButton();
  // A merged item keeps at least two files.
  GlimButton2->setEnabled(ListBox3->count() >= 3);
  // Selected under the guard, so ListBox3ListBoxClick doesn't run, and the Up and Down buttons
  // keep their previous state.
  SelectRow(ListBox3, ListBox3->count() - 1);
  Deselect(ListBox1);
}

void TForm_Merge::Button_upClick() {
  const int row = SelectedRow(ListBox3);
  if (!lists_.MoveUp(row)) return;
  Fill(ListBox3, lists_.ListBox3, true);
  // The selection follows the moved file. Moving from row 2 lands on row 1 and leaves Up on, while
  // moving from row 1 lands on 0 and turns Up off.
  SelectRow(ListBox3, row - 1);
  Button_up->setEnabled(row - 1 > 0);
  button_down->setEnabled(true);
}

void TForm_Merge::button_downClick() {
  const int row = SelectedRow(ListBox3);
  if (!lists_.MoveDown(row)) return;
  Fill(ListBox3, lists_.ListBox3, true);
  SelectRow(ListBox3, row + 1);
  // With 4 files, moving row 1 lands on row 2, so Down stays on (2 < 3); moving row 2 lands on row
  // 3, so it turns off.
  button_down->setEnabled(row + 1 < ListBox3->count() - 1);
  Button_up->setEnabled(true);
}

void TForm_Merge::ListBox2ListBoxDblClick() {
  StartRename();
}

void TForm_Merge::StartRename() {
  const int row = SelectedRow(ListBox2);
  // Renaming needs a selected item, and a rename already in progress is not restarted.
  if (row < 0 || Edit1->isVisible()) return;
  renameRow_ = row;
  const QRect line = ListBox2->visualItemRect(ListBox2->item(row));
  // The line's position is mapped from the viewport into dialog coordinates because Edit1 is a
  // child of the dialog.
  const QPoint at = ListBox2->viewport()->mapTo(this, line.topLeft());
  // At least 18 pixels high, so the edit stays usable on short lines.
  Edit1->setGeometry(at.x() + 2, at.y(), ListBox2->viewport()->width() - 3, std::max(line.height(), 18));
  Edit1->setText(ListBox2->item(row)->text());
  Edit1->show();
  Edit1->raise();
  Edit1->setFocus();
  // Selecting all lets typing replace the old name.
  Edit1->selectAll();
}

void TForm_Merge::Edit1Exit() {
  // Commits run only while an edit is in progress, so a second focus-out or key press does
  // nothing.
  if (!Edit1->isVisible() || renameRow_ < 0) return;
  const int row = renameRow_;
  renameRow_ = -1;  // the focus moving away below comes back here
  // The row is checked against the current count before the widget item is used.
  const bool valid = row < ListBox2->count();
  if (valid) {
    // Any text is stored, also an empty one or a name already used.
    lists_.Rename(row, Edit1->text().toStdString());
    ListBox2->item(row)->setText(Edit1->text());
  }
  // Focused before the edit hides: hiding it would hand the focus to the next list, whose
  // entering clears the merged item's selection.
  ListBox2->setFocus();
  Edit1->hide();
  if (!valid) return;
  // The item is selected again under the guard, and ListBox2ListBoxClick is called directly to
  // reload its files and enable Split.
  SelectRow(ListBox2, row);
  ListBox2ListBoxClick();
}

bool TForm_Merge::eventFilter(QObject* watched, QEvent* event) {
  // Focus entering a list runs its Enter handler, which sets the buttons for that list.
  if (event->type() == QEvent::FocusIn) {
    if (watched == ListBox1) ListBox1Enter();
    if (watched == ListBox2) ListBox2Enter();
    if (watched == ListBox3) ListBox3Enter();
  }
  // Leaving the edit commits the name.
  if (watched == Edit1 && event->type() == QEvent::FocusOut) Edit1Exit();
  if (event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    // Return, Enter and F2 on the merged items start a rename and are consumed, so they go no
    // further.
    if (watched == ListBox2 && (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_F2)) {
      StartRename();
      return true;
    }
    // These keys commit the name and are consumed, so the edit never sees them.
    if (watched == Edit1 &&
        (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Up || key == Qt::Key_Down)) {
      Edit1Exit();
      return true;
    }
  }
  // Every other event takes the dialog's usual path.
  return QDialog::eventFilter(watched, event);
}

}  // namespace vm
