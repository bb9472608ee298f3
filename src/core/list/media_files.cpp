/*
 * Decides which files the list takes, by extension. The open dialog gets a fixed, ordered set of
 * filters built from the upper-case pattern lists, and QtFilterText turns one filter into dialog
 * text. The folder scan lists a folder's plain files and keeps the ones IsScannedExtension
 * accepts. That check uses the header's scan list plus the newer patterns "All Media" also takes.
 */
#include "core/list/media_files.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "common/text_format.h"

namespace vm {

namespace {

// Adjacent literals join, so each entry stays whole ("*." "RMVB;" reads "*.RMVB;"), and entries
// stay separated by ';' for Split.
const char* const kVideoPatterns =
    "*.AVI;*.AVM;*.ASF;*.WMV;*.AVS;*.FLV;*.SWF;*.MKV;*.MOV;*.3GP;*.MP4;*.MPG;*.MPEG;*.DAT;*.OGM;*.VOB;*.RM;*."
    "RMVB;"
    "*.TS;*.TP;*.IFO;*.NSV";
const char* const kAudioPatterns =
    "*.MP3;*.AAC;*.WAV;*.WMA;*.CDA;*.FLAC;*.M4A;*.MID;*.MKA;*.MP2;*.MPA;*.MPC;*.APE;*.OFR;*.OGG;*.RA;*.WV;*."
    "TTA;"
    "*.AC3;*.DTS";

// Containers and audio files the codec libraries read that the lists above predate.
const char* const kMorePatterns =
    "*.WEBM;*.OGV;*.3G2;*.M4V;*.MTS;*.M2TS;*.M2T;*.M2V;*.MXF;*.DV;*.F4V;*.Y4M;*.WTV;*.DIVX;*.QT;*.NUT;*.OPUS;"
    "*."
    "OGA;*.SPX;*.AIF;*.AIFF;*.AU;*.AMR;*.CAF;*.W64;*.M4B;*.MP1;*.TAK";

// Splits on `separator` and drops empty pieces, so "a;;b;" gives {"a", "b"} and an empty text
// gives nothing.
std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::string part;
  for (const char c : text) {
    if (c == separator) {
      if (!part.empty()) parts.push_back(part);
      part.clear();
    } else {
      part += c;
    }
  }
  if (!part.empty()) parts.push_back(part);
  return parts;
}

std::string UpperCase(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

}  // namespace

const std::vector<TFileFilter>& OpenDialogFilters() {
  // Built once, on the first call. The order matters: kAllMediaFilter (11) must point at the "All
  // Media" row, so adding a filter before it moves that index.
  static const std::vector<TFileFilter> filters = {
      {"AVI *.avi;*.avm;*.avs", "*.avi;*.avm;*.avs"},
      {"MPEG *.mpg;*.mpeg;*.m1v;*.mp2;*.DAT", "*.mpg;*.mpeg;*.m1v;*.mp2;*.DAT"},
      {"Windows Media *.wmv;*.wm;*.asf", "*.wmv;*.wm;*.asf"},
      {"DVD *.vob", "*.vob"},
      {"MicroSoft TV *.dvr-ms", "*.dvr-ms"},
      {"RealMedia *.rm;*.rmvb", "*.rm;*.rmvb"},
      {"Flash Video *.flv;*.swf", "*.flv;*.swf"},
      {"QuickTime *.mov", "*.mov"},
      {"Other Video Media *.mp4;*.3gp;*.mkv;*.ogm;*.ts;*.tp;*.ifo;*.nsv",
       "*.mp4;*.3gp;*.mkv;*.ogm;*.ts;*.tp;*.ifo;*.nsv"},
      {std::string("All Audio Media  ") + kAudioPatterns, kAudioPatterns},
      {std::string("All Video Media  ") + kVideoPatterns, kVideoPatterns},
      {"All Media", std::string(kVideoPatterns) + ";" + kAudioPatterns + ";" + kMorePatterns},
      {"All files", "*"},
  };
  return filters;
}

std::string QtFilterText(const TFileFilter& filter) {
  std::vector<std::string> patterns;
  for (const std::string& p : Split(filter.Patterns, ';'))
    for (const std::string& form : {LowerCase(p), UpperCase(p)})
      if (std::find(patterns.begin(), patterns.end(), form) == patterns.end()) patterns.push_back(form);
  std::string text = filter.Caption + " (";
  for (std::size_t i = 0; i < patterns.size(); ++i) text += (i ? " " : "") + patterns[i];
  return text + ")";
}

bool IsScannedExtension(const std::string& fileName) {
  const std::string name = std::filesystem::path(fileName).filename().string();
  const std::size_t dot = name.rfind('.');
  // No dot, or a dot only at the front (a hidden name like ".mp4"), means the file has no
  // extension.
  if (dot == std::string::npos || dot == 0) return false;
  std::string extension = "*";
  extension += LowerCase(name.substr(dot));
  std::string more;
  for (const std::string& p : Split(kMorePatterns, ';')) more += LowerCase(p);
  // Whole items only: a bare substring test would take ".a" or ".m" files too.
  for (const std::string& group : Split(std::string(kFolderScanExtensions) + "|" + more, '|'))
    for (std::size_t start = 0; (start = group.find(extension, start)) != std::string::npos; ++start) {
      const std::size_t end = start + extension.size();
      // The match must end the group or be followed by the next '*'. For "clip.mp", "*.mp" is
      // found inside "*.mp3", but '3' follows it, so that match is passed over.
      if (end == group.size() || group[end] == '*') return true;
    }
  return false;
}

std::vector<std::string> FolderMediaFiles(const std::string& folder) {
  std::vector<std::string> files;
  std::error_code ec;
  // If the folder cannot be read, or an error occurs part way, the loop ends with the files found
  // so far and no error is reported.
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.empty() || name[0] == '.') continue;
    std::error_code typeError;
    if (it->is_directory(typeError)) continue;
    if (IsScannedExtension(name)) files.push_back(it->path().string());
  }
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace vm
