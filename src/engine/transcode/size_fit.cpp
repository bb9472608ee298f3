#include "engine/transcode/size_fit.h"

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <vector>

namespace vm {

bool EncodesTwoPass(const std::string& encoderName) {
  for (const char* name : {"libx264", "libx265", "libvpx-vp9", "libvpx", "libaom-av1", "mpeg4"})
    if (encoderName == name) return true;
  return false;
}

bool StatsWhenDrained(const std::string& encoderName) {
  return encoderName.starts_with("libvpx") || encoderName.starts_with("libaom");
}

int CorrectedVideoBitrate(int rate, std::int64_t outputBytes, std::int64_t videoBytes,
                          std::int64_t targetBytes) {
  const double other = static_cast<double>(std::max<std::int64_t>(outputBytes - videoBytes, 0));
  const double wanted = static_cast<double>(targetBytes) * kFitAim - other;
  if (videoBytes <= 0 || wanted <= 0) return std::max(rate / 2, 1);
  // Encoders answer a rate change by less than the change asks, so a step down goes a little
  // further than the plain ratio.
  double scale = wanted / static_cast<double>(videoBytes);
  if (scale < 1) scale *= 0.99;
  return std::max(static_cast<int>(rate * scale), 1);
}

TPassFolder::TPassFolder() {
  std::error_code ec;
  std::filesystem::path base = std::filesystem::temp_directory_path(ec);
  if (ec) base = "/tmp";
  std::string pattern = (base / "vidmoor-pass-XXXXXX").string();
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  if (mkdtemp(name.data())) path_ = name.data();
}

TPassFolder::~TPassFolder() {
  if (path_.empty()) return;
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

}  // namespace vm
