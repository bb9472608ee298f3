#pragma once
// The main window's side of merging: the "Merge" button and Tools "Merge" open the merge
// editor over the list's entries; its OK rebuilds the list.
#include <QObject>
#include <functional>
#include <vector>

#include "core/catalogue/tree_entry.h"
#include "editors/merge/merge_window.h"

namespace vm {

class TForm1;

class TMergeHost : public QObject {
  Q_OBJECT
 public:
  explicit TMergeHost(TForm1& form);

  TForm_Merge* Form_Merge() const { return editor_; }
  // How the editor is shown (tests answer it); default: modal, true for OK.
  std::function<bool(TForm_Merge&)> ShowEditor;

  void button_mergeClick();

 private:
  TForm1& form_;
  TForm_Merge* editor_ = nullptr;
  std::vector<TTree> savedMergeEntries_;  // SavedMergeEntries: the merged items as the editor found them
};

}  // namespace vm
