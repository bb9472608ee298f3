#include "app/main/list_keeper.h"

#include "common/program_dir.h"
#include "core/jobs/part_file.h"

namespace vm {

TListKeeper::TListKeeper(TConversionList& list, TWorkspaceState& workspace,
                         const TProfileCatalogue& catalogue, std::string fileName, std::string mergeDir,
                         QObject* parent)
    : QObject(parent),
      list_(list),
      workspace_(workspace),
      catalogue_(catalogue),
      store_(std::move(fileName)),
      mergeDir_(std::move(mergeDir)) {
  timer_.setSingleShot(true);
  timer_.setInterval(kSaveDelayMs);
  connect(&timer_, &QTimer::timeout, this, [this] {
    // A bulk add is written once, when it is over.
    if (list_.Adding()) {
      timer_.start();
      return;
    }
    SaveNow();
  });
  QAbstractItemModel* model = list_.Model();
  // Every change of entries, settings, states and check boxes reaches the model as one of these.
  connect(model, &QAbstractItemModel::dataChanged, this, [this] { Changed(); });
  connect(model, &QAbstractItemModel::rowsInserted, this, [this] { Changed(); });
  connect(model, &QAbstractItemModel::rowsRemoved, this, [this] { Changed(); });
  connect(model, &QAbstractItemModel::modelReset, this, [this] { Changed(); });
  connect(model, &QAbstractItemModel::layoutChanged, this, [this] { Changed(); });
}

void TListKeeper::Changed() {
  // Not restarted by later changes: a run's steady progress still gets its states written.
  if (!timer_.isActive()) timer_.start();
}

void TListKeeper::Restore() {
  TEntryTree tree;
  const TListLoad result = store_.Load(tree);
  if (result == TListLoad::Damaged) {
    pending_ =
        "The saved conversion list could not be read (" + store_.LastError() + "), so the list starts empty.";
    if (!store_.KeptAside().empty())
      pending_ += " The damaged file was kept as \"" + store_.KeptAside() + "\".";
  }
  if (result != TListLoad::Loaded) return;
  // A run that was killed left its temporary files; the list names them, and only them.
  for (TListNode* node : tree.AllNodes()) RemoveNotedFiles(node->Data, mergeDir_);
  const int nextId = ReviveList(tree, catalogue_, [](const std::string& path) { return FileExists(path); });
  workspace_.NextEntryID = std::max(workspace_.NextEntryID, nextId);
  list_.ReplaceTree(std::move(tree));
  timer_.stop();
  // The revived states are written at once: a crash right after start-up finds them.
  SaveNow();
}

void TListKeeper::WindowShown(const std::function<void(const std::string&)>& tell) {
  tell_ = tell;
  if (pending_.empty()) return;
  // After the window has painted, so that the message stands in front of it.
  QTimer::singleShot(0, this, [this] {
    const std::string text = std::move(pending_);
    pending_.clear();
    if (!text.empty()) Say(text);
  });
}

void TListKeeper::Say(const std::string& text) {
  if (tell_)
    tell_(text);
  else
    pending_ += (pending_.empty() ? "" : "\n") + text;
}

void TListKeeper::SaveNow() {
  timer_.stop();
  if (store_.Save(list_.Tree()) || saveFailureSaid_) return;
  saveFailureSaid_ = true;
  Say("The conversion list can not be saved in \"" + store_.FileName() +
      "\"; it will not be there at the next start.");
}

}  // namespace vm
