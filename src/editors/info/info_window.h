#pragma once
// TForm_info: the file information window. Each showing opens the chosen source file in
// the main probe, shows its facts and closes the probe again when the window closes.
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <functional>
#include <string>

#include "editors/info/file_information.h"
#include "media/custom_av_probe.h"

namespace vm {

class TForm_info : public QDialog {
  Q_OBJECT
 public:
  explicit TForm_info(TCustomAVProbe& mainProbe, QWidget* parent = nullptr);

  // The file shown at the next activation: the first selected entry's source file.
  void SetSourceFile(std::string path) { sourceFile_ = std::move(path); }
  // Or asked for at each showing (the main window gives the list's selection).
  void SetSourceProvider(std::function<std::string()> provider) { provider_ = std::move(provider); }

  // Opening: reads the file's facts into the fields; false when the probe cannot open it
  // (the window then closes at once).
  bool FormActivate();
  void Button_openClick();

  QLineEdit *Edit1, *Edit2, *Edit3, *edit4, *edit5, *edit6, *edit7, *edit8, *edit9, *edit10, *edit11, *edit12,
      *edit13;
  QPushButton* Button_open = nullptr;
  QPushButton* Button_OK = nullptr;
  QPushButton* Button_Cancel = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;
  void done(int result) override;

 private:
  QLineEdit* Field(const char* name, const char* caption, int y, int width = 320);

  TCustomAVProbe& probe_;
  std::string sourceFile_;
  std::function<std::string()> provider_;
};

}  // namespace vm
