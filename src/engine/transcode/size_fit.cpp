#include "engine/transcode/size_fit.h"

#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <vector>

namespace vm {

bool EncodesTwoPass(const std::string& encoderName) {
  for (const char* name : {"libx264", "libx265", "libvpx-vp9", "libvpx", "libaom-av1", "mpeg4"})
    if (encoderName == name) return true;
  return false;
}

double Mpeg4LeastVideoBytes(const std::string& passLog) {
  // Per picture: texture bits scale with the quantiser (31 at most, in lambda units of 118),
  // motion and the rest stay.
  constexpr double kLargestLambda = 31.0 * 118.0;
  double bits = 0;
  std::istringstream lines(passLog);
  for (std::string line; std::getline(lines, line);) {
    long long q = 0, itex = 0, ptex = 0, mv = 0, misc = 0;
    auto field = [&line](const char* key, long long& value) {
      const std::size_t at = line.find(key);
      if (at == std::string::npos) return false;
      value = std::strtoll(line.c_str() + at + std::strlen(key), nullptr, 10);
      return true;
    };
    if (!field(" q:", q) || !field("itex:", itex) || !field("ptex:", ptex) || !field(" mv:", mv) ||
        !field("misc:", misc))
      continue;
    bits += static_cast<double>(itex + ptex) * static_cast<double>(q) / kLargestLambda +
            static_cast<double>(mv + misc);
  }
  return bits / 8;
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
  // A file far under its target (a still picture, a short clip) would ask for rates past
  // what an int holds; the encoders take nothing near that anyway.
  return static_cast<int>(std::clamp(rate * scale, 1.0, kFitHighestRate));
}

namespace {

constexpr char kPassFolderPrefix[] = "vidmoor-pass-";

// Folders of runs that were killed: their process is gone ("vidmoor-pass-<pid>-XXXXXX").
void RemoveOrphanedPassFolders(const std::filesystem::path& base) {
  std::error_code ec;
  for (const auto& item : std::filesystem::directory_iterator(base, ec)) {
    const std::string name = item.path().filename().string();
    if (!name.starts_with(kPassFolderPrefix) || !item.is_directory(ec)) continue;
    const long pid = std::strtol(name.c_str() + sizeof kPassFolderPrefix - 1, nullptr, 10);
    if (pid <= 0 || ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
    std::filesystem::remove_all(item.path(), ec);
  }
}

}  // namespace

TPassFolder::TPassFolder() {
  std::error_code ec;
  std::filesystem::path base = std::filesystem::temp_directory_path(ec);
  if (ec) base = "/tmp";
  RemoveOrphanedPassFolders(base);
  std::string pattern = (base / (kPassFolderPrefix + std::to_string(::getpid()) + "-XXXXXX")).string();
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
