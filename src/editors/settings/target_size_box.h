#pragma once
// The target size box of the quick settings and the profile settings: "None" or a size in
// MB, picked from a few common limits or typed.
#include <QComboBox>
#include <functional>

namespace vm {

class TTargetSizeBox : public QComboBox {
 public:
  TTargetSizeBox(QWidget* parent, const char* name);

  // Shows an entry's target without running Changed.
  void Show(double megabytes);
  double Megabytes() const { return megabytes_; }
  // A value picked or typed (0: no target).
  std::function<void(double megabytes)> Changed;

 private:
  void TextChanged(const QString& text);
  double megabytes_ = 0;
  bool showing_ = false;
};

}  // namespace vm
