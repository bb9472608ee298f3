/*
 * Keeps the update list as a small text file: WriteUpdateList writes it whole to a temporary file
 * and then renames it over the old list, and LastUpdateVersion scans that list for the version
 * line.
 */
#include "service/update/update_list.h"

#include <cstdio>
#include <fstream>

namespace vm {

namespace {
constexpr char kVersionMark[] = "#version ";
}  // namespace

bool WriteUpdateList(const std::string& programDir, const std::string& ownName,
                     const std::vector<std::string>& files, const std::string& version) {
  const std::string path = programDir + kUpdateListName;
  // The list is written beside itself and then renamed over the old one, so a reader sees either
  // the old list or the new one, never half of one. Every failure removes the temporary file.
  const std::string temp = path + ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out << ownName << '\n';
    for (const std::string& f : files) out << f << '\n';
    out << kVersionMark << version << '\n';
    out.flush();
    if (!out) {
      std::remove(temp.c_str());
      return false;
    }
  }
  if (std::rename(temp.c_str(), path.c_str()) != 0) {
    std::remove(temp.c_str());
    return false;
  }
  return true;
}

std::string LastUpdateVersion(const std::string& programDir) {
  std::ifstream in(programDir + kUpdateListName, std::ios::binary);
  std::string line, version;
  while (std::getline(in, line))
    if (line.rfind(kVersionMark, 0) == 0) version = line.substr(sizeof kVersionMark - 1);
  return version;
}

}  // namespace vm
