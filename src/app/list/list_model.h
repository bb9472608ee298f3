#pragma once
// The item model of Tree1 over the node tree: six columns, pictures, check boxes.
#include <QAbstractItemModel>
#include <QIcon>

#include "core/list/entry_tree.h"

namespace vm {

class TConversionListModel : public QAbstractItemModel {
  Q_OBJECT
 public:
  enum TColumn { ColFileName, ColDuration, ColSize, ColProfile, ColEstimatedSize, ColStates, ColumnCount };

  explicit TConversionListModel(TEntryTree& tree, QObject* parent = nullptr);

  TListNode* NodeOf(const QModelIndex& index) const;
  QModelIndex IndexOf(const TListNode* node, int column = 0) const;

  // Picture numbers of column 0: the normal list for top-level nodes, the state list below.
  static int ImageIndex(const TListNode& node);
  static const QIcon& NormalImage(int index);
  static const QIcon& StateImage(int index);

  // Structure changes go through these so views stay in step.
  void BeginReset() { beginResetModel(); }
  void EndReset() { endResetModel(); }
  void RowsAdded(TListNode* parent, int first, int last);
  void BeginAddRows(TListNode* parent, int first, int last);
  // Texts or flags of every node may have changed.
  void RefreshAll();

  QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  Qt::DropActions supportedDropActions() const override { return Qt::CopyAction; }

 signals:
  // Tree1Checked: a box was ticked or cleared by the user.
  void NodeChecked(TListNode* node);

 private:
  TEntryTree& tree_;
};

}  // namespace vm
