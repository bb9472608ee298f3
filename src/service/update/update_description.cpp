#include "service/update/update_description.h"

#include <charconv>
#include <cmath>

namespace vm {

namespace {

constexpr char kDownloadMark[] = "<download>";
constexpr char kLinkMark[] = "<link>";

std::string Trimmed(const std::string& s) {
  const auto first = s.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  const auto last = s.find_last_not_of(" \t\r\n");
  return s.substr(first, last - first + 1);
}

// Takes the next line off `text` (without its line feed; a carriage return before it is
// dropped too, for descriptions saved on Windows).
std::string TakeLine(std::string& text) {
  const auto lf = text.find('\n');
  std::string line = text.substr(0, lf);
  text.erase(0, lf == std::string::npos ? text.size() : lf + 1);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

}  // namespace

double ReadVersion(const std::string& text) {
  const std::string t = Trimmed(text);
  if (t.empty()) return 0;
  double value = 0;
  const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value, std::chars_format::fixed);
  if (ec != std::errc() || end != t.data() + t.size() || !std::isfinite(value)) return 0;
  return value;
}

bool ReadFileCheck(const std::string& line, TUpdateFile& file) {
  const std::string t = Trimmed(line);
  const auto space = t.find(' ');
  if (space == std::string::npos) return false;
  std::uint64_t size = 0;
  const auto [end, ec] = std::from_chars(t.data(), t.data() + space, size);
  if (ec != std::errc() || end != t.data() + space) return false;
  const std::string hash = t.substr(space + 1);
  if (hash.size() != 64 || hash.find_first_not_of("0123456789abcdef") != std::string::npos) return false;
  file.Size = size;
  file.Sha256 = hash;
  return true;
}

TUpdateOffer ReadUpdateDescription(const std::string& text, const std::string& ownVersion) {
  TUpdateOffer offer;
  std::string rest = text;
  const std::string versionLine = Trimmed(TakeLine(rest));
  const double version = ReadVersion(versionLine);
  offer.Version = versionLine;
  if (ReadVersion(ownVersion) >= version) {
    offer.Kind = TUpdateOffer::TKind::NotNewer;
    return offer;
  }
  const auto download = rest.find(kDownloadMark);
  if (download == std::string::npos) {
    offer.Kind = TUpdateOffer::TKind::NoDownload;
    return offer;
  }
  std::string message = rest.substr(0, download);
  const auto link = message.find(kLinkMark);
  if (link != std::string::npos) {
    // The address runs from the mark to the message's last character, which stays.
    const std::size_t from = link + sizeof kLinkMark - 1;
    if (from >= message.size()) return offer;
    offer.Link = Trimmed(message.substr(from, message.size() - from - 1));
    if (offer.Link.empty()) return offer;
    offer.Message = message.substr(0, link) + message.back();
    offer.Kind = TUpdateOffer::TKind::Link;
    return offer;
  }
  offer.Message = message;

  // The list starts after the marker and its line feed; it ends at "<end>" or with the text.
  const std::size_t listStart = download + sizeof kDownloadMark - 1 + 1;
  std::string list = listStart < rest.size() ? rest.substr(listStart) : std::string();
  while (!list.empty()) {
    TUpdateFile file;
    file.Address = Trimmed(TakeLine(list));
    if (file.Address == "<end>") break;
    if (file.Address.empty()) {
      // Blank lines may close the text; a blank line inside the list breaks it.
      if (Trimmed(list).empty()) break;
      return TUpdateOffer{};
    }
    file.FolderLine = TakeLine(list);
    if (!ReadFileCheck(TakeLine(list), file)) return TUpdateOffer{};
    offer.Files.push_back(std::move(file));
  }
  if (offer.Files.empty()) return TUpdateOffer{};
  offer.Kind = TUpdateOffer::TKind::Files;
  return offer;
}

}  // namespace vm
