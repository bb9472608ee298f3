#include "editors/merge/merge_rebuild.h"

#include <algorithm>
#include <filesystem>

#include "common/text_format.h"
#include "core/catalogue/entry_edits.h"
#include "core/catalogue/estimated_size.h"
#include "core/catalogue/format_dat_reader.h"
#include "core/effects/effect_values.h"

namespace vm {
namespace {

int IndexOf(const std::vector<std::string>& lines, const std::string& text) {
  const auto it = std::find(lines.begin(), lines.end(), text);
  return it == lines.end() ? -1 : static_cast<int>(it - lines.begin());
}

std::string FilePart(const std::string& path) {
  return std::filesystem::path(path).filename().string();
}

int ToId(const std::string& text) {
  int id = 0;
  return StrictInt32(text, id) ? id : -1;
}

}  // namespace

std::vector<TListNode*> TMergeRebuild::Apply(const TMergeLists& lists, const std::vector<TTree>& saved) {
  // Entries still available keep their nodes, settings and places; the rest go.
  std::vector<std::string> available = lists.ListBox1;
  // The files' own clips, crops and effects, by identifier: they go with the file into a
  // merged item, so the merged output shows what each entry showed.
  edits_.clear();
  for (TListNode* node : tree_.AllNodes())
    if (node->Kind() == TNodeKind::FileEntry || node->Kind() == TNodeKind::MergedFile)
      edits_[node->Data.ID] = node->Data;
  std::vector<TListNode*> gone;
  for (const auto& node : tree_.TopLevel()) {
    const int at = IndexOf(lists.ListBox11, std::to_string(node->Data.ID));
    if (at < 0)
      gone.push_back(node.get());
    else
      available[static_cast<std::size_t>(at)] = "D!";
  }
  tree_.Delete(gone);

  std::vector<TListNode*> added;
  // Files that came back out of a merged item keep their identifiers.
  for (std::size_t i = 0; i < available.size(); ++i) {
    if (available[i] == "D!") continue;
    TTree entry;
    if (!describe_(available[i], entry)) continue;  // gone from the disk meanwhile
    entry.ID = ToId(lists.ListBox11[i]);
    entry.FilePath = entry.OutputBase = available[i];
    entry.FileName = FilePart(available[i]);
    entry.ProfileName = entry.EstimatedSize = entry.State = kNoProfileText;
    entry.ProfileIndex = -1;
    entry.Volume = -1;
    added.push_back(tree_.AddEntry(std::move(entry)));
  }

  for (std::size_t i = 0; i < lists.ListBox2.size(); ++i) {
    const std::string& name = lists.ListBox2[i];
    const int id = ToId(lists.ListBox22[i]);
    const auto old = std::find_if(saved.begin(), saved.end(), [id](const TTree& t) { return t.ID == id; });
    TTree item;
    if (old == saved.end()) {
      item.ID = id;
      item.FilePath = item.OutputBase = name;
      item.FileName = FilePart(name);
      item.IsMerged = true;
      item.ProfileName = item.EstimatedSize = item.State = kNoProfileText;
      item.ProfileIndex = -1;
      item.Volume = -1;
    } else {
      // Its output keeps the name the item had when it was made (OutputBase stays).
      item = *old;
      item.FilePath = name;
      item.FileName = FilePart(name);
      item.State = "Ready";
    }
    TListNode* node = tree_.AddEntry(std::move(item));
    if (old == saved.end()) added.push_back(node);
    AddFiles(node, i < lists.Groups().size() ? lists.Groups()[i] : std::vector<std::string>{},
             i < lists.GroupIds().size() ? lists.GroupIds()[i] : std::vector<std::string>{});
    if (node->Data.EffectOn) {
      TListNode* effect = tree_.ReplaceOption(node, kEffectNode);
      for (const std::string& line : EffectDetailLines(EffectValuesOf(node->Data))) {
        TTree detail;
        detail.FileName = line;
        tree_.AddChild(effect, std::move(detail), false, false);
      }
    }
  }
  return added;
}

void TMergeRebuild::AddFiles(TListNode* item, const std::vector<std::string>& paths,
                             const std::vector<std::string>& ids) {
  std::int64_t sum = 0;
  bool video = false;
  int width = 0, height = 0;
  for (std::size_t k = 0; k < paths.size(); ++k) {
    const std::string& path = paths[k];
    TTree child;
    describe_(path, child);  // a file that cannot be read stays; the first pass leaves it out
    child.FilePath = path;
    child.FileName = FilePart(path);
    child.Volume = -1;
    if (k < ids.size())
      if (const auto kept = edits_.find(ToId(ids[k])); kept != edits_.end())
        CopyEntryEdits(kept->second, child);
    child.ID = nextEntryId_++;
    // A clipped file adds only its section.
    if (child.ClipOn && child.ClipEnd > child.ClipStart) child.Duration = child.ClipEnd - child.ClipStart;
    sum += std::max<std::int64_t>(child.Duration, 0);
    video = video || child.HasVideo;
    if (width + height == 0 && child.SourceWidth + child.SourceHeight != 0) {
      width = child.SourceWidth;
      height = child.SourceHeight;
    }
    tree_.AddChild(item, std::move(child), false, false);
  }
  TTree& e = item->Data;
  e.Duration = sum;
  if (e.ProfileName != kNoProfileText) e.EstimatedSize = EstimatedSizeText(e);
  const std::int64_t seconds = sum / 1000000;
  e.DurationText = Format("%.2d:%.2d:%.2d", static_cast<int>(seconds / 3600),
                          static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60));
  e.HasVideo = video;
  e.SourceWidth = width;
  e.SourceHeight = height;
}

}  // namespace vm
