#pragma once
// TSnapshotNotice: a small line over the bottom of a picture that says where a snapshot went
// ("Snapshot saved: NAME"), for a few seconds; a click on it opens the snapshot folder.
#include <QLabel>
#include <QTimer>
#include <functional>
#include <string>

namespace vm {

class TSnapshotNotice : public QLabel {
  Q_OBJECT
 public:
  static constexpr int kShownMs = 5000;

  explicit TSnapshotNotice(QWidget* picture);
  void ShowSaved(const std::string& fileName);
  std::function<void()> OnClicked;

 protected:
  void mousePressEvent(QMouseEvent* event) override;

 private:
  QTimer hide_;
};

}  // namespace vm
