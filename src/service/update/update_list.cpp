#include "service/update/update_list.h"

#include <cstdio>
#include <fstream>

namespace vm {

bool WriteUpdateList(const std::string& programDir, const std::string& ownName,
                     const std::vector<std::string>& files) {
  const std::string path = programDir + kUpdateListName;
  const std::string temp = path + ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out << ownName << '\n';
    for (const std::string& f : files) out << f << '\n';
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

}  // namespace vm
