#pragma once
// TForm_About: the version and two links (support mail and home page).
#include <QDialog>
#include <QLabel>
#include <QPushButton>

namespace vm {

class TForm_About : public QDialog {
  Q_OBJECT
 public:
  explicit TForm_About(QWidget* parent = nullptr);

  void Label1Click();  // mail to the support address
  void Label2Click();  // the home page

  static const QColor kLinkColor;
  static const QColor kLinkHoverColor;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  static void SetLinkColor(QLabel* label, const QColor& color);

  QLabel* Label4 = nullptr;
  QLabel* ver = nullptr;
  QLabel* Label1 = nullptr;
  QLabel* Label2 = nullptr;
  QPushButton* Button_OK = nullptr;
};

}  // namespace vm
