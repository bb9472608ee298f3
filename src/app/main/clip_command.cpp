#include "app/main/clip_command.h"

#include <QEvent>

#include "app/main/main_window.h"
#include "common/text_format.h"
#include "core/catalogue/estimated_size.h"
#include "editors/clip/clip_window.h"

namespace vm {

std::vector<std::string> ClipDetailLines(std::int64_t start, std::int64_t end) {
  return {"StartTime = " + FormatTime(start), "EndTime   = " + FormatTime(end),
          "TotalTime = " + FormatTime(end - start)};
}

TClipCommand::TClipCommand(TForm1& form, TForm_clip& window) : QObject(&form), form_(form), window_(window) {
  ShowWindow = [](TForm_clip& w) { return w.exec(); };
  connect(form_.button_clip, &QPushButton::clicked, this, [this] { button_clipClick(); });
  // The menu items act only while the button could.
  const auto whileEnabled = [this] {
    if (form_.button_clip->isEnabled()) button_clipClick();
  };
  if (QAction* tools = form_.Action("Clip1")) connect(tools, &QAction::triggered, this, whileEnabled);
  connect(form_.Tree1, &TConversionList::AddClipRequested, this, whileEnabled);
  form_.installEventFilter(this);
}

bool TClipCommand::eventFilter(QObject* watched, QEvent* event) {
  if (watched == &form_ && event->type() == QEvent::Close && window_.isVisible()) window_.reject();
  return QObject::eventFilter(watched, event);
}

void TClipCommand::button_clipClick() {
  TListNode* entry = form_.Tree1->FirstSelectedEntry();
  if (!entry || entry->Data.IsMerged) return;
  TTree& e = entry->Data;
  form_.Tree1->SetCurrentEntry(&e);
  window_.SourceFile = e.FilePath;
  // An entry whose "Clip" node was removed has no section any more, whatever its times say.
  if (form_.Tree1->Tree().FindOption(entry, kClipNode))
    window_.SetStoredSection(e.ClipStart, e.ClipEnd);
  else
    window_.SetStoredSection(0, 0);
  form_.FFPlayer.Stop(true);
  if (ShowWindow(window_) != QDialog::Accepted) return;
  e.ClipStart = window_.ClipStart();
  e.ClipEnd = window_.ClipEnd();
  if (e.ClipStart == 0 && e.ClipEnd == 0) return;
  e.ClipOn = true;
  // An entry without a profile has no bit rates to estimate from; it keeps "---".
  if (e.ProfileName != kNoProfileText) e.EstimatedSize = EstimatedSizeText(e);
  form_.Tree1->SetOptionNode(entry, kClipNode, ClipDetailLines(e.ClipStart, e.ClipEnd));
  form_.Tree1->Repaint();
}

}  // namespace vm
