#pragma once
// Which files the list takes: the open dialog's filters and the folder scan.
#include <string>
#include <vector>

namespace vm {

struct TFileFilter {
  std::string Caption;   // shown verbatim
  std::string Patterns;  // "*.avi;*.avm;*.avs"
};

// The twelve filters in order, then "All files" ("*"). "All Media" (index 11) is selected at
// first; it also takes the newer containers and audio files the codec libraries read.
inline constexpr int kAllMediaFilter = 11;
const std::vector<TFileFilter>& OpenDialogFilters();
// "Caption (pattern pattern ...)" for the Qt file dialog; each pattern in lower and upper
// case so "clip.MP4" and "clip.mp4" both show.
std::string QtFilterText(const TFileFilter& filter);

// The folder scan's extension list, one text.
inline constexpr const char* kFolderScanExtensions =
    "*.avi*.avm*.avs|*.mpg*.mpeg*.m1v*.mp2*.dat|*.wmv*.wm*.asf|*.vob|*.dvr-ms|*.rm*.rmvb|*.flv|*.mov|*.mp4*."
    "3gp*."
    "mkv*.ogm*.ts*.tp*.ifo*.nsv*.mp3*.aac*.wav*.wma*.cda*.flac*.m4a*.mid*.mka*.mp2*.mpa*.mpc*.ape*.ofr*.ogg*."
    "ra*."
    "wv*.tta*.ac3*.dts";

// True when the file's extension (any case) is one of the scan list's extensions or one of
// the newer ones "All Media" takes.
bool IsScannedExtension(const std::string& fileName);

// The media files directly in `folder` (not in its sub-folders), sorted by name; hidden
// names (leading '.') and folders are skipped.
std::vector<std::string> FolderMediaFiles(const std::string& folder);

}  // namespace vm
