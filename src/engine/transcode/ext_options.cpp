/*
 * Splits the extra options text into lower-cased name and value pairs after turning every kind of
 * line break into a newline. It also ranks option names into passes 0 to 5, so that new streams,
 * presets and codec names are taken before the rest.
 */
#include "engine/transcode/ext_options.h"

#include "common/text_format.h"

namespace vm {
namespace {

void ReplaceAll(std::string& s, const std::string& from, const std::string& to) {
  // The search resumes after the inserted text, so a replacement that contains `from` is not
  // matched again.
  for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
    s.replace(at, from.size(), to);
}

}  // namespace

std::vector<TOptionPair> ParseExtOptions(const std::string& text) {
  std::string s = Trim(text);
  // "\r\n" is replaced first so it becomes one break; the other order would leave two, and so an
  // empty line.
  ReplaceAll(s, "\r\n", "\n");
  ReplaceAll(s, "\r", "\n");
  ReplaceAll(s, "<CRLF>", "\n");
  std::vector<TOptionPair> pairs;
  std::size_t start = 0;
  // Empty text gives no pairs, and empty lines are skipped.
  while (start <= s.size() && !s.empty()) {
    std::size_t end = s.find('\n', start);
    if (end == std::string::npos) end = s.size();
    const std::string line = s.substr(start, end - start);
    if (!line.empty()) {
      const std::size_t eq = line.find('=');
      // A line without '=' gives the whole line as the name with an empty value; only names are
      // lowered, never values.
      if (eq == std::string::npos)
        pairs.emplace_back(LowerCase(line), "");
      else
        pairs.emplace_back(LowerCase(line.substr(0, eq)), line.substr(eq + 1));
    }
    start = end + 1;
  }
  return pairs;
}

int ExtOptionPass(const std::string& name) {
  if (name == "newvideo" || name == "newaudio" || name == "newsubtitle") return 0;
  if (name == "apre" || name == "vpre" || name == "spre") return 1;
  if (name == "acodec" || name == "vcodec" || name == "scodec") return 2;
  if (name == "s") return 3;
  if (name == "vfilters") return 4;
  return 5;
}

}  // namespace vm
