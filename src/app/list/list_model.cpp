/*
 * Adapts the entry tree to Qt's model/view interface. Each index carries its TListNode as the
 * internal pointer, and rows come from a node's children or, at the root, from the tree's top
 * level. data() maps a node's TTree fields onto the six columns, icons and check boxes, while
 * setData() only toggles checkable nodes and then reports the change. Rows must be added in a
 * fixed order: BeginAddRows is called before the tree gains nodes and RowsAdded after, so views
 * never see mismatched counts. RefreshAll re-announces every node after settings change, without
 * any structural change.
 */
#include "app/list/list_model.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <array>
#include <cmath>

namespace vm {

namespace {

// The order matches the column numbers: headerData indexes this array by section, and the texts
// array in data() follows the same order.
const char* const kHeaders[] = {"File Name", "Duration", "Size", "Profile", "Estimated Size", "States"};

// The list's small pictures, drawn in one flat style: 0 file, 1 merged item / effect,
// 3 clip, 4 crop, 5 detail line (2 is unused).
QIcon Picture(int index, bool state) {
  // Each call paints a fresh transparent 16x16 pixmap; NormalImage and StateImage keep the results
  // in static arrays, so each picture is drawn once. Only index 1 looks at `state`; index 2 hits
  // the default case and stays blank.
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor ink(40, 61, 81);
  const QColor accent(40, 118, 212);
  p.setPen(QPen(ink, 1.2));
  switch (index) {
    case 0:  // a film frame
      p.setBrush(QColor(199, 211, 216));
      p.drawRoundedRect(QRectF(2.5, 3.5, 11, 9), 1.5, 1.5);
      p.setBrush(ink);
      // x takes the values 4, 7 and 10, giving three perforations along the top edge and three
      // along the bottom.
      for (int x = 4; x <= 11; x += 3) {
        p.drawRect(QRectF(x, 4.5, 1, 1));
        p.drawRect(QRectF(x, 10.5, 1, 1));
      }
      break;
    case 1:
      if (!state) {  // merged item: two frames stacked
        p.setBrush(QColor(199, 211, 216));
        p.drawRoundedRect(QRectF(4.5, 1.5, 10, 8), 1.5, 1.5);
        p.setBrush(accent);
        p.drawRoundedRect(QRectF(1.5, 6.5, 10, 8), 1.5, 1.5);
      } else {  // effect: a star
        QPainterPath star;
        // There are ten points, alternating between radius 7 and radius 3, stepped 36 degrees
        // apart from the top (-90 degrees). This gives a five-pointed star centred at (8, 8.5).
        for (int i = 0; i < 10; ++i) {
          const double r = (i % 2) ? 3.0 : 7.0;
          const double a = -M_PI / 2 + i * M_PI / 5;
          const QPointF pt(8 + r * std::cos(a), 8.5 + r * std::sin(a));
          i ? star.lineTo(pt) : star.moveTo(pt);
        }
        star.closeSubpath();
        p.setBrush(QColor(240, 180, 40));
        p.drawPath(star);
      }
      break;
    case 3:  // clip: a section between two marks
      p.setPen(QPen(accent, 2));
      p.drawLine(QPointF(2, 8), QPointF(14, 8));
      p.setPen(QPen(ink, 1.5));
      p.drawLine(QPointF(4, 3), QPointF(4, 13));
      p.drawLine(QPointF(12, 3), QPointF(12, 13));
      break;
    case 4:  // crop: two corner marks
      p.setPen(QPen(ink, 1.8));
      p.drawPolyline(QPolygonF({QPointF(4, 1), QPointF(4, 12), QPointF(15, 12)}));
      p.drawPolyline(QPolygonF({QPointF(1, 4), QPointF(12, 4), QPointF(12, 15)}));
      break;
    case 5:  // a detail line: a small bullet
      p.setPen(Qt::NoPen);
      p.setBrush(ink);
      p.drawEllipse(QPointF(8, 8), 2.2, 2.2);
      break;
    default:
      break;
  }
  return QIcon(pixmap);
}

}  // namespace

TConversionListModel::TConversionListModel(TEntryTree& tree, QObject* parent)
    : QAbstractItemModel(parent), tree_(tree) {}

const QIcon& TConversionListModel::NormalImage(int index) {
  static const std::array<QIcon, 6> icons = {Picture(0, false), Picture(1, false), Picture(2, false),
                                             Picture(3, false), Picture(4, false), Picture(5, false)};
  // An out-of-range index is clamped into 0..5, so -1 from ImageIndex yields picture 0, the film
  // frame.
  return icons[static_cast<std::size_t>(std::clamp(index, 0, 5))];
}

const QIcon& TConversionListModel::StateImage(int index) {
  static const std::array<QIcon, 6> icons = {Picture(0, true), Picture(1, true), Picture(2, true),
                                             Picture(3, true), Picture(4, true), Picture(5, true)};
  return icons[static_cast<std::size_t>(std::clamp(index, 0, 5))];
}

// An option node with an unrecognised name gives -1; for lower-level nodes, data() then shows no
// icon.
int TConversionListModel::ImageIndex(const TListNode& node) {
  switch (node.Kind()) {
    case TNodeKind::FileEntry:
      return 0;
    case TNodeKind::MergedItem:
      return 1;
    case TNodeKind::MergedFile:
      return 0;
    case TNodeKind::Detail:
      return 5;
    case TNodeKind::Option:
      if (node.Data.FileName == kEffectNode) return 1;
      if (node.Data.FileName == kClipNode) return 3;
      if (node.Data.FileName == kCropNode) return 4;
      return -1;
  }
  return -1;
}

TListNode* TConversionListModel::NodeOf(const QModelIndex& index) const {
  return index.isValid() ? static_cast<TListNode*>(index.internalPointer()) : nullptr;
}

// A null node maps to the invalid index, which is the root; BeginAddRows relies on this for
// top-level inserts.
QModelIndex TConversionListModel::IndexOf(const TListNode* node, int column) const {
  if (!node) return QModelIndex();
  return createIndex(node->Row(), column, const_cast<TListNode*>(node));
}

// The tree keeps ownership of the nodes; the index only borrows the raw pointer, so it must not
// outlive the node's removal.
QModelIndex TConversionListModel::index(int row, int column, const QModelIndex& parent) const {
  if (row < 0 || column < 0 || column >= ColumnCount) return QModelIndex();
  const TListNode* p = NodeOf(parent);
  const auto& rows = p ? p->Children() : tree_.TopLevel();
  if (row >= static_cast<int>(rows.size())) return QModelIndex();
  return createIndex(row, column, rows[static_cast<std::size_t>(row)].get());
}

QModelIndex TConversionListModel::parent(const QModelIndex& child) const {
  const TListNode* node = NodeOf(child);
  if (!node || !node->Parent()) return QModelIndex();
  return IndexOf(node->Parent());
}

int TConversionListModel::rowCount(const QModelIndex& parent) const {
  // Only column 0 has children, so a parent index in any other column reports no rows.
  if (parent.isValid() && parent.column() != 0) return 0;
  const TListNode* p = NodeOf(parent);
  return static_cast<int>(p ? p->Children().size() : tree_.TopLevel().size());
}

int TConversionListModel::columnCount(const QModelIndex&) const {
  return ColumnCount;
}

QVariant TConversionListModel::data(const QModelIndex& index, int role) const {
  const TListNode* node = NodeOf(index);
  if (!node) return QVariant();
  const TTree& d = node->Data;
  switch (role) {
    case Qt::DisplayRole: {
      // Tree1GetText: lower nodes show only their first column.
      if (index.column() != ColFileName && node->Level() > 0 && node->Kind() != TNodeKind::MergedFile)
        return QString();
      const std::string* texts[] = {&d.FileName,    &d.DurationText,  &d.SizeText,
                                    &d.ProfileName, &d.EstimatedSize, &d.State};
      if (node->Kind() == TNodeKind::MergedFile && index.column() > ColSize) return QString();
      // A state note is appended to the state, giving text such as "<state>: <note>".
      if (index.column() == ColStates && !d.StateNote.empty())
        return QString::fromStdString(d.State + ": " + d.StateNote);
      return QString::fromStdString(*texts[index.column()]);
    }
    case Qt::DecorationRole:
      if (index.column() != ColFileName) return QVariant();
      // Top-level nodes use the normal pictures and lower levels use the state pictures. So index
      // 1 shows stacked frames for a merged item but a star for an effect option. Picture 0
      // ignores the state, so merged files look the same as entries.
      if (node->Level() == 0) return NormalImage(ImageIndex(*node));
      if (ImageIndex(*node) < 0) return QVariant();
      return StateImage(ImageIndex(*node));
    case Qt::CheckStateRole:
      if (index.column() != ColFileName || !node->Checkable) return QVariant();
      return node->Checked ? Qt::Checked : Qt::Unchecked;
    case Qt::TextAlignmentRole:
      if (index.column() == ColFileName) return QVariant();
      return static_cast<int>(Qt::AlignCenter);
    default:
      return QVariant();
  }
}

bool TConversionListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  TListNode* node = NodeOf(index);
  // Only check-state changes on checkable nodes are accepted; everything else returns false and
  // leaves the node unchanged.
  if (!node || role != Qt::CheckStateRole || !node->Checkable) return false;
  node->Checked = value.toInt() == Qt::Checked;
  // The new state is passed to SetOptionFlag before any signal, so listeners see both values in
  // agreement. The dataChanged signal spans every column of the row, and NodeChecked then tells
  // the list which node changed.
  SetOptionFlag(*node, node->Checked);
  emit dataChanged(IndexOf(node, 0), IndexOf(node, ColumnCount - 1));
  emit NodeChecked(node);
  return true;
}

Qt::ItemFlags TConversionListModel::flags(const QModelIndex& index) const {
  const TListNode* node = NodeOf(index);
  // The invalid index (the empty area under the rows) accepts drops, so files can be dropped onto
  // an empty list.
  if (!node) return Qt::ItemIsDropEnabled;
  Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsDropEnabled;
  // A detail line never takes the focus or the selection.
  if (node->Kind() != TNodeKind::Detail) f |= Qt::ItemIsSelectable;
  if (node->Checkable) f |= Qt::ItemIsUserCheckable;
  return f;
}

QVariant TConversionListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount) return QVariant();
  if (role == Qt::DisplayRole) return QString(kHeaders[section]);
  if (role == Qt::TextAlignmentRole && section != ColFileName) return static_cast<int>(Qt::AlignCenter);
  return QVariant();
}

void TConversionListModel::BeginAddRows(TListNode* parent, int first, int last) {
  // This must be paired with RowsAdded around the tree's insertion. A null parent inserts at the
  // top level.
  beginInsertRows(IndexOf(parent), first, last);
}

void TConversionListModel::RowsAdded(TListNode*, int, int) {
  endInsertRows();
}

void TConversionListModel::RefreshAll() {
  // Every node gets one dataChanged across all its columns. Row counts are not refreshed, so added
  // or removed rows still need the insert signals.
  for (const TListNode* node : tree_.AllNodes())
    emit dataChanged(IndexOf(node, 0), IndexOf(node, ColumnCount - 1));
}

}  // namespace vm
