#pragma once
// TGlimImage: a picture that also tells when the mouse enters and leaves it.
#include <QLabel>

namespace vm {

class TGlimImage : public QLabel {
  Q_OBJECT
 public:
  explicit TGlimImage(QWidget* parent = nullptr) : QLabel(parent) {}

 signals:
  void MouseEnter(QObject* sender);
  void MouseLeave(QObject* sender);
  void MouseDown(QObject* sender, Qt::MouseButton button);
  void MouseUp(QObject* sender, Qt::MouseButton button);

 protected:
  void enterEvent(QEnterEvent* event) override {
    QLabel::enterEvent(event);
    emit MouseEnter(this);
  }
  void leaveEvent(QEvent* event) override {
    QLabel::leaveEvent(event);
    emit MouseLeave(this);
  }
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
};

}  // namespace vm
