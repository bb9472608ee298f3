/*
 * Runs the effect window for the first selected entry, from the Effect button, the Tools item or
 * the list's add-effect request. The window asks the workspace for its preview file whenever it
 * needs one. The click handler reopens the main probe on the program's old-film data file before
 * showing the window. On acceptance it switches EffectOn and rebuilds the entry's Effect node from
 * the entry's effect values.
 */
#include "app/main/effect_command.h"

#include "app/main/main_window.h"
#include "app/main/required_files.h"
#include "core/effects/effect_values.h"
#include "editors/effect/effect_window.h"

namespace vm {

TEffectCommand::TEffectCommand(TForm1& form, TForm_effect& window)
    : QObject(&form), form_(form), window_(window) {
  ShowWindow = [](TForm_effect& w) { return w.exec(); };
  window_.SetSourceProvider([this] { return form_.Workspace().PreviewFile; });
  connect(form_.button_effect, &QPushButton::clicked, this, [this] { button_effectClick(); });
  // The menu items act only while the button could.
  const auto whileEnabled = [this] {
    if (form_.button_effect->isEnabled()) button_effectClick();
  };
  if (QAction* tools = form_.Action("Effects1")) connect(tools, &QAction::triggered, this, whileEnabled);
  connect(form_.Tree1, &TConversionList::AddEffectRequested, this, whileEnabled);
}

void TEffectCommand::button_effectClick() {
  TListNode* entry = form_.Tree1->FirstSelectedEntry();
  if (!entry) return;
  form_.Tree1->SetCurrentEntry(&entry->Data);
  form_.MainProbe->Close();
  // If this file cannot be opened, the user is warned and the window never shows. The entry then
  // keeps its state.
  if (!form_.MainProbe->Open(form_.ProgramFolder() + "data/oldfilm.dat")) {
    form_.Say(kRequiredFilesMessage);
    return;
  }
  window_.SetEntry(&entry->Data);
  if (ShowWindow(window_) != QDialog::Accepted) return;
  entry->Data.EffectOn = true;
  form_.Tree1->SetOptionNode(entry, "Effect", EffectDetailLines(EffectValuesOf(entry->Data)));
  form_.Tree1->Repaint();
}

}  // namespace vm
