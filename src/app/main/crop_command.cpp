/*
 * Turns the crop window's answer into list state for the first selected entry. Three triggers lead
 * here: the Crop button, the Tools item and the list's add-crop request. Button_CropClick makes
 * the entry current and hands it to the window. It then shows the window through ShowWindow. On
 * acceptance it marks the entry cropped and rebuilds its crop node from CropDetailLines.
 */
#include "app/main/crop_command.h"

#include "app/main/main_window.h"
#include "core/list/entry_tree.h"
#include "editors/crop/crop_window.h"

namespace vm {

std::vector<std::string> CropDetailLines(const TTree& e) {
  const auto n = [](int v) { return std::to_string(v); };
  // Sizes are right minus left and bottom minus top. Edges 10, 330, 20 and 260 give "Cropped area
  // size = 320 X 240".
  return {"Left = " + n(e.EdgeLeft), "Right   = " + n(e.EdgeRight), "Top = " + n(e.EdgeTop),
          "Bottom = " + n(e.EdgeBottom),
          "Cropped area size = " + n(e.EdgeRight - e.EdgeLeft) + " X " + n(e.EdgeBottom - e.EdgeTop)};
}

TCropCommand::TCropCommand(TForm1& form, TForm_crop& window) : QObject(&form), form_(form), window_(window) {
  ShowWindow = [](TForm_crop& w) { return w.exec(); };
  connect(form_.Button_Crop, &QPushButton::clicked, this, [this] { Button_CropClick(); });
  // The menu items act only while the button could.
  const auto whileEnabled = [this] {
    if (form_.Button_Crop->isEnabled()) Button_CropClick();
  };
  // Action returns null for an unknown name, so a missing Tools item is skipped rather than
  // connected.
  if (QAction* tools = form_.Action("Crop1")) connect(tools, &QAction::triggered, this, whileEnabled);
  connect(form_.Tree1, &TConversionList::AddCropRequested, this, whileEnabled);
}

void TCropCommand::Button_CropClick() {
  TListNode* entry = form_.Tree1->FirstSelectedEntry();
  // A merged item has no one picture to crop.
  if (!entry || entry->Data.IsMerged || !entry->Data.HasVideo) return;
  form_.Tree1->SetCurrentEntry(&entry->Data);
  window_.SetEntry(&entry->Data, entry->Data.FilePath);
  if (ShowWindow(window_) != QDialog::Accepted) return;
  const TTree& e = entry->Data;
  // The window edits the entry's edges in place. A zero or negative width or height leaves CropOn
  // and the node as they were.
  if (e.EdgeRight - e.EdgeLeft <= 0 || e.EdgeBottom - e.EdgeTop <= 0) return;
  entry->Data.CropOn = true;
  form_.Tree1->SetOptionNode(entry, kCropNode, CropDetailLines(e));
  form_.Tree1->Repaint();
}

}  // namespace vm
