/*
 * Saves and loads the conversion list as a line-based text file. SerializeList writes a version
 * header, then each node in display order as a "Node" line with its level and box states followed
 * by name=value lines for fields that differ from a fresh record, and ends with an "End" line
 * giving the node count and a checksum of all lines above it. ParseList checks the End line and
 * header before rebuilding the tree; ReviveList then fixes states and profile indexes and returns
 * the next free ID. TListStore remembers the last text read or written to skip unchanged saves,
 * and moves a damaged file aside before any save may replace it.
 */
#include "core/list/list_store.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string_view>
#include <variant>
#include <vector>

#include "common/atomic_file.h"
#include "common/program_dir.h"
#include "common/text_format.h"

namespace vm {

namespace {

using TMember =
    std::variant<std::string TTree::*, int TTree::*, std::int64_t TTree::*, double TTree::*, bool TTree::*>;

struct TField {
  const char* name;
  TMember member;
};

// Every field of the record, by its own name.
const TField kFields[] = {
    {"FilePath", &TTree::FilePath},
    {"FileName", &TTree::FileName},
    {"ID", &TTree::ID},
    {"DurationText", &TTree::DurationText},
    {"SizeText", &TTree::SizeText},
    {"ProfileName", &TTree::ProfileName},
    {"EstimatedSize", &TTree::EstimatedSize},
    {"State", &TTree::State},
    {"OutputBase", &TTree::OutputBase},
    {"Duration", &TTree::Duration},
    {"ProfileIndex", &TTree::ProfileIndex},
    {"HasAudio", &TTree::HasAudio},
    {"HasVideo", &TTree::HasVideo},
    {"SourceWidth", &TTree::SourceWidth},
    {"SourceHeight", &TTree::SourceHeight},
    {"SourcePixelAspect", &TTree::SourcePixelAspect},
    {"FourCC", &TTree::FourCC},
    {"Extension", &TTree::Extension},
    {"Width", &TTree::Width},
    {"Height", &TTree::Height},
    {"Aspect", &TTree::Aspect},
    {"VideoBitrate", &TTree::VideoBitrate},
    {"FrameRate", &TTree::FrameRate},
    {"SampleRate", &TTree::SampleRate},
    {"AudioBitrate", &TTree::AudioBitrate},
    {"Channels", &TTree::Channels},
    {"Interpolation", &TTree::Interpolation},
    {"ResizeStyle", &TTree::ResizeStyle},
    {"Zoom", &TTree::Zoom},
    {"AudioEncoder", &TTree::AudioEncoder},
    {"VideoEncoder", &TTree::VideoEncoder},
    {"Norm", &TTree::Norm},
    {"Volume", &TTree::Volume},
    {"Formate", &TTree::Formate},
    {"KeepHdr", &TTree::KeepHdr},
    {"EffectOn", &TTree::EffectOn},
    {"EffectWholeFrame", &TTree::EffectWholeFrame},
    {"EffectScaleX", &TTree::EffectScaleX},
    {"EffectScaleY", &TTree::EffectScaleY},
    {"EffectLeft", &TTree::EffectLeft},
    {"EffectTop", &TTree::EffectTop},
    {"EffectRight", &TTree::EffectRight},
    {"EffectBottom", &TTree::EffectBottom},
    {"BandLeft", &TTree::BandLeft},
    {"BandTop", &TTree::BandTop},
    {"BandRight", &TTree::BandRight},
    {"BandBottom", &TTree::BandBottom},
    {"Brightness", &TTree::Brightness},
    {"Mosaic", &TTree::Mosaic},
    {"Contrast", &TTree::Contrast},
    {"Saturation", &TTree::Saturation},
    {"Blur", &TTree::Blur},
    {"Sharpen", &TTree::Sharpen},
    {"Emboss", &TTree::Emboss},
    {"Noise", &TTree::Noise},
    {"OldFilm", &TTree::OldFilm},
    {"Red", &TTree::Red},
    {"Green", &TTree::Green},
    {"Blue", &TTree::Blue},
    {"IsMerged", &TTree::IsMerged},
    {"ClipOn", &TTree::ClipOn},
    {"ClipStart", &TTree::ClipStart},
    {"ClipEnd", &TTree::ClipEnd},
    {"CropOn", &TTree::CropOn},
    {"CropLeft", &TTree::CropLeft},
    {"CropRight", &TTree::CropRight},
    {"CropTop", &TTree::CropTop},
    {"CropBottom", &TTree::CropBottom},
    {"CropBandLeft", &TTree::CropBandLeft},
    {"CropBandRight", &TTree::CropBandRight},
    {"CropBandTop", &TTree::CropBandTop},
    {"CropBandBottom", &TTree::CropBandBottom},
    {"CropScaleX", &TTree::CropScaleX},
    {"CropScaleY", &TTree::CropScaleY},
    {"EdgeLeft", &TTree::EdgeLeft},
    {"EdgeRight", &TTree::EdgeRight},
    {"EdgeTop", &TTree::EdgeTop},
    {"EdgeBottom", &TTree::EdgeBottom},
    {"PartFiles", &TTree::PartFiles},
    {"UserSize", &TTree::UserSize},
    {"AudioTracks", &TTree::AudioTracks},
    {"AudioTrack", &TTree::AudioTrack},
    {"SubtitlesOff", &TTree::SubtitlesOff},
    {"CopyStreams", &TTree::CopyStreams},
    {"TargetSize", &TTree::TargetSize},
};

constexpr char kHeaderWord[] = "VidmoorList";

std::string Escape(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  // Backslash and control characters are escaped so each value stays on one line and cannot break
  // the name=value format; all other bytes pass through unchanged.
  for (const char c : s) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '\\')
      out += "\\\\";
    else if (c == '\n')
      out += "\\n";
    else if (c == '\r')
      out += "\\r";
    else if (u < 0x20 || u == 0x7f)
      out += Format("\\x%02X", u);
    else
      out += c;
  }
  return out;
}

bool Unescape(std::string_view s, std::string& out) {
  out.clear();
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '\\') {
      out += s[i];
      continue;
    }
    if (++i >= s.size()) return false;
    if (s[i] == '\\') {
      out += '\\';
    } else if (s[i] == 'n') {
      out += '\n';
    } else if (s[i] == 'r') {
      out += '\r';
    } else if (s[i] == 'x' && i + 2 < s.size()) {
      unsigned value = 0;
      const auto [end, ec] = std::from_chars(s.data() + i + 1, s.data() + i + 3, value, 16);
      if (ec != std::errc() || end != s.data() + i + 3) return false;
      out += static_cast<char>(value);
      i += 2;
    } else {
      // Any other escape, or a backslash at the very end, makes the whole value invalid.
      return false;
    }
  }
  return true;
}

template <class T>
std::string IntegerText(T value) {
  char digits[32];
  const auto done = std::to_chars(digits, digits + sizeof digits, value);
  return std::string(digits, done.ptr);
}

template <class T>
bool ReadInteger(std::string_view s, T& value) {
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  // The whole text must be a number: "12a" and "" are refused, and a value out of the type's range
  // fails with an error code instead of wrapping.
  return ec == std::errc() && end == s.data() + s.size() && !s.empty();
}

// Shortest text that reads back to the same double, never with a decimal comma.
std::string DoubleText(double value) {
  // NaN and infinities are written as 0.
  if (!std::isfinite(value)) value = 0;
  char digits[64];
  const auto done = std::to_chars(digits, digits + sizeof digits, value);
  return std::string(digits, done.ptr);
}

std::string FieldText(const TTree& t, const TMember& member) {
  return std::visit(
      [&t](auto m) -> std::string {
        using V = std::decay_t<decltype(t.*m)>;
        if constexpr (std::is_same_v<V, std::string>)
          return Escape(t.*m);
        else if constexpr (std::is_same_v<V, bool>)
          return t.*m ? "1" : "0";
        else if constexpr (std::is_same_v<V, double>)
          return DoubleText(t.*m);
        else
          return IntegerText(t.*m);
      },
      member);
}

bool SetField(TTree& t, const TMember& member, std::string_view text) {
  return std::visit(
      [&t, text](auto m) -> bool {
        using V = std::decay_t<decltype(t.*m)>;
        if constexpr (std::is_same_v<V, std::string>) {
          return Unescape(text, t.*m);
        } else if constexpr (std::is_same_v<V, bool>) {
          if (text != "0" && text != "1") return false;
          t.*m = text == "1";
          return true;
        } else if constexpr (std::is_same_v<V, double>) {
          return TextToFloat(text, t.*m);
        } else {
          return ReadInteger(text, t.*m);
        }
      },
      member);
}

// 64-bit FNV-1a: each byte is XORed into the hash, which is then multiplied by the FNV prime.
std::uint64_t Fnv1a(std::string_view data) {
  std::uint64_t h = 14695981039346656037ull;
  for (const char c : data) {
    h ^= static_cast<unsigned char>(c);
    h *= 1099511628211ull;
  }
  return h;
}

std::string ChecksumText(std::string_view data) {
  // Sixteen zero-padded lower-case hex digits, so the text compares exactly with the one written.
  return Format("%016llx", static_cast<unsigned long long>(Fnv1a(data)));
}

const TField* FindField(std::string_view name) {
  for (const TField& f : kFields)
    if (name == f.name) return &f;
  return nullptr;
}

// Splits on single spaces; two spaces in a row give an empty word, so a line with extra spaces
// fails the word-count checks.
std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t i = 0;
  while (i < line.size()) {
    const std::size_t space = line.find(' ', i);
    const std::size_t end = space == std::string_view::npos ? line.size() : space;
    words.push_back(line.substr(i, end - i));
    i = end + 1;
  }
  return words;
}

// Merged items hold their files, files and entries their option nodes, and those their
// detail lines: nothing deeper is ever written.
constexpr int kDeepestLevel = 2;

struct TParsedNode {
  int level = 0;
  bool checkable = false;
  bool checked = false;
  TTree data;
};

}  // namespace

std::string SerializeList(const TEntryTree& tree) {
  // A fresh record's texts: fields still at these are left out.
  static const std::vector<std::string> freshTexts = [] {
    std::vector<std::string> texts;
    for (const TField& f : kFields) texts.push_back(FieldText(TTree(), f.member));
    return texts;
  }();
  std::string text = std::string(kHeaderWord) + " " + IntegerText(kListFileVersion) + "\n";
  const std::vector<TListNode*> nodes = tree.AllNodes();
  for (const TListNode* node : nodes) {
    text += "Node " + IntegerText(node->Level()) + (node->Checkable ? " 1" : " 0") +
            (node->Checked ? " 1" : " 0") + "\n";
    for (std::size_t i = 0; i < std::size(kFields); ++i) {
      const TField& f = kFields[i];
      const std::string value = FieldText(node->Data, f.member);
      if (value == freshTexts[i]) continue;
      text += f.name;
      text += '=';
      text += value;
      text += '\n';
    }
  }
  // The checksum covers the header, every Node line and every field line, but not the End line
  // itself; a one-entry tree ends with "End 1 " and sixteen hex digits.
  text += "End " + IntegerText(nodes.size()) + " " + ChecksumText(text) + "\n";
  return text;
}

bool ParseList(const std::string& text, TEntryTree& tree, std::string& error) {
  tree.Clear();
  const auto fail = [&](const std::string& why) {
    error = why;
    tree.Clear();
    return false;
  };
  std::string_view all(text);
  // A missing final newline means the End line was cut off, so the file is refused before any
  // parsing.
  if (all.empty() || all.back() != '\n') return fail("the file ends early");
  // The last line is "End <count> <checksum>" over everything before it.
  const std::size_t endStart = all.rfind('\n', all.size() - 2);
  // endStart is the newline ending the line before End; with none, the whole text is the End line
  // and the body is empty.
  const std::size_t endLine = endStart == std::string_view::npos ? 0 : endStart + 1;
  const std::vector<std::string_view> end = Words(all.substr(endLine, all.size() - 1 - endLine));
  if (end.size() != 3 || end[0] != "End") return fail("the file ends early");
  const std::string_view body = all.substr(0, endLine);
  // The checksum is compared before any node is read, so a changed or cut body is refused as a
  // whole.
  if (end[2] != ChecksumText(body)) return fail("its checksum does not match");

  std::vector<TParsedNode> nodes;
  std::size_t pos = 0;
  bool first = true;
  while (pos < body.size()) {
    const std::size_t nl = body.find('\n', pos);
    // Every body line ends with '\n' because the body stops right after a newline, so nl is never
    // npos here.
    const std::string_view line = body.substr(pos, nl - pos);
    pos = nl + 1;
    if (first) {
      first = false;
      const std::vector<std::string_view> header = Words(line);
      int version = 0;
      if (header.size() != 2 || header[0] != kHeaderWord || !ReadInteger(header[1], version))
        return fail("it is not a conversion list");
      if (version != kListFileVersion) return fail("it was written by another version of the program");
      continue;
    }
    if (line.rfind("Node ", 0) == 0) {
      const std::vector<std::string_view> w = Words(line);
      TParsedNode node;
      if (w.size() != 4 || !ReadInteger(w[1], node.level) || (w[2] != "0" && w[2] != "1") ||
          (w[3] != "0" && w[3] != "1"))
        return fail("a node line is broken");
      const int previous = nodes.empty() ? -1 : nodes.back().level;
      // A level may drop by any amount but rise only by one, so the first node is level 0 and
      // every child has a parent one level above.
      if (node.level < 0 || node.level > previous + 1) return fail("the tree does not fit together");
      if (node.level > kDeepestLevel) return fail("it is nested deeper than the program writes it");
      node.checkable = w[2] == "1";
      node.checked = w[3] == "1";
      nodes.push_back(std::move(node));
      continue;
    }
    const std::size_t eq = line.find('=');
    // A field line before the first Node line has no record to go into.
    if (eq == std::string_view::npos || nodes.empty()) return fail("a line is broken");
    // A field this version does not know is left alone.
    if (const TField* f = FindField(line.substr(0, eq)))
      if (!SetField(nodes.back().data, f->member, line.substr(eq + 1)))
        return fail("the value of " + std::string(f->name) + " is broken");
  }
  if (first) return fail("it is not a conversion list");
  std::size_t count = 0;
  if (!ReadInteger(end[1], count) || count != nodes.size()) return fail("its node count does not match");

  std::vector<TListNode*> parents;  // the last node of each level
  for (TParsedNode& n : nodes) {
    // parents holds the last node of each level above; resizing to the node's level drops deeper
    // ones, so back() is its parent. Levels 0, 1, 2, 1 give the second level-1 node the same
    // level-0 parent as the first.
    parents.resize(static_cast<std::size_t>(n.level));
    TListNode* node = nullptr;
    if (n.level == 0) {
      node = tree.AddEntry(std::move(n.data));
      // AddEntry always checks the box; the saved states replace that.
      node->Checkable = n.checkable;
      node->Checked = n.checked;
    } else {
      node = tree.AddChild(parents.back(), std::move(n.data), n.checkable, n.checked);
    }
    parents.push_back(node);
  }
  return true;
}

int ReviveList(TEntryTree& tree, const TProfileCatalogue& catalogue,
               const std::function<bool(const std::string&)>& fileExists) {
  int nextId = 0;
  // The next free ID is one above the highest ID of any node, or 0 for an empty tree.
  for (const TListNode* node : tree.AllNodes()) nextId = std::max(nextId, node->Data.ID + 1);
  for (const auto& top : tree.TopLevel()) {
    TTree& e = top->Data;
    // An entry saved while converting or waiting goes back to Ready.
    if (e.State == "Converting" || e.State == "Waiting") e.State = "Ready";
    bool missing = false;
    if (top->Kind() == TNodeKind::MergedItem) {
      for (const auto& child : top->Children())
        if (child->Kind() == TNodeKind::MergedFile && !fileExists(child->Data.FilePath)) missing = true;
    } else {
      missing = !fileExists(e.FilePath);
    }
    if (missing)
      e.State = kMissingState;
    else if (e.State == kMissingState)
      e.State = e.ProfileName == kNoProfileText ? kNoProfileText : "Ready";
    if (e.ProfileIndex == -1) continue;
    // The stored index is kept only when it still names the same profile in the catalogue;
    // otherwise it is looked up again by the profile's name.
    const bool same = catalogue.IsValidIndex(e.ProfileIndex) &&
                      catalogue.FormatList()[static_cast<std::size_t>(e.ProfileIndex)].Name == e.ProfileName;
    if (!same) e.ProfileIndex = catalogue.IndexOfName(e.ProfileName);
  }
  return nextId;
}

TListLoad TListStore::Load(TEntryTree& tree) {
  tree.Clear();
  keptAside_.clear();
  lastError_.clear();
  written_.clear();
  holdsDamaged_ = false;
  std::ifstream in(fileName_, std::ios::binary);
  if (!in) return TListLoad::NoFile;
  std::ostringstream text;
  text << in.rdbuf();
  std::string why;
  if (ParseList(text.str(), tree, why)) {
    // Keeping the text read lets Save skip writing while the list serializes to the same text.
    written_ = text.str();
    return TListLoad::Loaded;
  }
  lastError_ = why;
  in.close();
  // Kept under a name of its own, never overwritten by a later save or a later damage.
  for (int n = 1; n < 1000 && keptAside_.empty(); ++n) {
    std::string aside = fileName_ + ".damaged";
    if (n > 1) aside.append("-").append(IntegerText(n));
    if (FileExists(aside)) continue;
    if (std::rename(fileName_.c_str(), aside.c_str()) == 0) keptAside_ = aside;
    break;
  }
  // A file that could not be moved aside is still in place, and Save then refuses to write over
  // it.
  holdsDamaged_ = keptAside_.empty();
  return TListLoad::Damaged;
}

bool TListStore::Save(const TEntryTree& tree) {
  std::string text = SerializeList(tree);
  // Text equal to what was last loaded or written is not written again, and counts as saved.
  if (text == written_) return true;
  if (holdsDamaged_) {
    lastError_ = "the damaged " + fileName_ + " could not be moved aside";
    return false;
  }
  // A failed write leaves written_ as it was, so the next Save tries again.
  if (!WriteFileAtomically(fileName_, text)) {
    lastError_ = "cannot write " + fileName_;
    return false;
  }
  written_ = std::move(text);
  return true;
}

}  // namespace vm
