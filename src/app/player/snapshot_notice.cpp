/*
 * A dark label laid over the bottom-left of its parent picture. ShowSaved shows the file's name,
 * sizes the label to its text but no wider than the picture, and starts a single-shot timer that
 * hides it after kShownMs. A press hides it at once, calling OnClicked first for the left button.
 */
#include "app/player/snapshot_notice.h"

#include <QMouseEvent>
#include <algorithm>
#include <filesystem>

namespace vm {

TSnapshotNotice::TSnapshotNotice(QWidget* picture) : QLabel(picture) {
  setObjectName("SnapshotNotice");
  setStyleSheet("background: rgba(0, 0, 0, 170); color: white; padding: 2px 6px;");
  setCursor(Qt::PointingHandCursor);
  setToolTip("Open the snapshot folder");
  hide();
  hide_.setSingleShot(true);
  connect(&hide_, &QTimer::timeout, this, &QWidget::hide);
}

void TSnapshotNotice::ShowSaved(const std::string& fileName) {
  setText(QString::fromStdString("Snapshot saved: " + std::filesystem::path(fileName).filename().string()));
  QWidget* picture = parentWidget();
  adjustSize();
  // A text wider than the picture is cut to the picture's width.
  const int width = std::min(picture->width(), this->width());
  setGeometry(0, picture->height() - height(), width, height());
  show();
  raise();
  hide_.start(kShownMs);
}

void TSnapshotNotice::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && OnClicked) OnClicked();
  hide();
}

}  // namespace vm
