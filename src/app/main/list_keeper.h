#pragma once
// Keeps the conversion list on disk: restores it when the window is made and writes it
// again shortly after every change (one write for a burst of changes such as adding many
// files) and when the window closes.
#include <QObject>
#include <QTimer>
#include <functional>
#include <string>

#include "app/list/conversion_list.h"
#include "core/catalogue/profile_catalogue.h"
#include "core/list/list_store.h"
#include "core/list/workspace_state.h"

namespace vm {

// The list's file in the program folder.
inline constexpr char kListFileName[] = "List.dat";

class TListKeeper : public QObject {
  Q_OBJECT
 public:
  static constexpr int kSaveDelayMs = 300;

  // `mergeDir`: the folder of merge files, whose noted files a killed run left behind.
  TListKeeper(TConversionList& list, TWorkspaceState& workspace, const TProfileCatalogue& catalogue,
              std::string fileName, std::string mergeDir, QObject* parent = nullptr);

  // Reads the file into the list. A damaged file leaves the list empty; WindowShown tells why.
  void Restore();
  // Once the window shows: a damaged list or a failed save is said once, through `tell`.
  void WindowShown(const std::function<void(const std::string&)>& tell);
  // Writes the list now if it changed (the window closes).
  void SaveNow();

  const TListStore& Store() const { return store_; }
  bool SavePending() const { return timer_.isActive(); }

 private:
  void Changed();
  void Say(const std::string& text);

  TConversionList& list_;
  TWorkspaceState& workspace_;
  const TProfileCatalogue& catalogue_;
  TListStore store_;
  std::string mergeDir_;
  QTimer timer_;
  std::function<void(const std::string&)> tell_;  // set once the window shows
  std::string pending_;                           // what to say once it shows
  bool saveFailureSaid_ = false;
};

}  // namespace vm
