/*
 * Installs one update as a unit from file descriptors. The constructor opens the program folder
 * and makes a private staging folder in it. Add, Write and Close fill one staged file per target.
 * Install moves them all into place or rolls back. The destructor deletes whatever is left in the
 * staging folder, including the old files that Install moved aside.
 */
#include "service/update/update_stage.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "service/update/update_list.h"

namespace vm {

namespace {

// O_NOFOLLOW makes opening a folder fail if its last part is a symbolic link.
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

void CloseFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// What stands at `name` in the folder, links not followed: 0 when nothing does.
mode_t KindAt(int dirFd, const std::string& name, mode_t* mode = nullptr) {
  struct stat st {};
  if (::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return 0;
  if (mode) *mode = st.st_mode & 07777;
  return st.st_mode & S_IFMT;
}

// True when nothing, or a plain file, stands where a file is to go.
bool FreeForAFile(int dirFd, const std::string& name) {
  const mode_t kind = KindAt(dirFd, name);
  return kind == 0 || kind == S_IFREG;
}

}  // namespace

TUpdateStage::TUpdateStage(std::string programDir) : programDir_(std::move(programDir)) {
  programFd_ = ::open(programDir_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (programFd_ < 0) return;
  // The process id in the name keeps two running copies apart. If the folder already exists,
  // mkdirat fails and Ready stays false.
  stageName_ = ".update-" + std::to_string(::getpid());
  if (::mkdirat(programFd_, stageName_.c_str(), 0700) != 0) return;
  stageFd_ = ::openat(programFd_, stageName_.c_str(), kFolderFlags);
}

TUpdateStage::~TUpdateStage() {
  // After a successful Install the staged names no longer exist and the aside names hold the
  // replaced files, so those are deleted here. After a failure the staged files are deleted
  // instead.
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    CloseFd(entries_[i].fd);
    CloseFd(entries_[i].dirFd);
    if (stageFd_ >= 0) {
      ::unlinkat(stageFd_, StagedName(i).c_str(), 0);
      ::unlinkat(stageFd_, AsideName(i).c_str(), 0);
    }
  }
  if (stageFd_ >= 0) {
    CloseFd(stageFd_);
    ::unlinkat(programFd_, stageName_.c_str(), AT_REMOVEDIR);
  }
  CloseFd(programFd_);
}

int TUpdateStage::OpenFolder(const std::string& folder, std::vector<std::string>* created) const {
  // Starting from a duplicate lets each step close its handle without ever closing programFd_. An
  // empty folder yields the program folder itself.
  int fd = ::dup(programFd_);
  std::string so_far;
  std::size_t start = 0;
  while (fd >= 0 && start < folder.size()) {
    std::size_t end = folder.find('/', start);
    if (end == std::string::npos) end = folder.size();
    const std::string part = folder.substr(start, end - start);
    start = end + 1;
    if (part.empty()) continue;
    so_far += part + '/';
    int next = ::openat(fd, part.c_str(), kFolderFlags);
    if (next < 0 && errno == ENOENT && created && ::mkdirat(fd, part.c_str(), 0755) == 0) {
      created->push_back(so_far);
      next = ::openat(fd, part.c_str(), kFolderFlags);
    }
    // errno is saved across close so that the caller, such as Add, can still test for ENOENT from
    // the failed open.
    const int error = errno;
    ::close(fd);
    fd = next;
    errno = error;
  }
  return fd;
}

int TUpdateStage::Add(const std::string& folder, const std::string& name) {
  if (stageFd_ < 0 || name.empty() || name.find('/') != std::string::npos) return -1;
  // Parts that exist already are checked now, so a link on the way costs no download.
  const int dirFd = OpenFolder(folder, nullptr);
  if (dirFd >= 0) {
    const bool free = FreeForAFile(dirFd, name);
    ::close(dirFd);
    if (!free) return -1;
  } else if (errno != ENOENT) {
    return -1;
  }
  TEntry entry{folder, name};
  const std::size_t index = entries_.size();
  entry.fd = ::openat(stageFd_, StagedName(index).c_str(),
                      O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (entry.fd < 0) return -1;
  entries_.push_back(entry);
  return static_cast<int>(index);
}

bool TUpdateStage::Write(int index, const char* data, std::size_t size) {
  const int fd = entries_.at(static_cast<std::size_t>(index)).fd;
  while (fd >= 0 && size > 0) {
    // Partial writes continue where they stopped, and EINTR retries. A zero-byte write counts as
    // failure, so the loop cannot spin.
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return fd >= 0;
}

bool TUpdateStage::Close(int index) {
  TEntry& e = entries_.at(static_cast<std::size_t>(index));
  // fsync puts the data on disk before any rename makes the file visible.
  const bool synced = e.fd >= 0 && ::fsync(e.fd) == 0;
  const bool closed = e.fd >= 0 && ::close(e.fd) == 0;
  // The fd is set to -1 even when closing fails. Install reads -1 as "finished", and Write then
  // refuses the entry.
  e.fd = -1;
  return synced && closed;
}

bool TUpdateStage::Install() {
  if (stageFd_ < 0) return false;
  std::vector<std::string> created;
  const auto fail = [&](std::size_t placed) {
    RollBack(placed, created);
    return false;
  };
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    TEntry& e = entries_[i];
    // Entry i itself has not been placed, so fail(i) undoes only entries 0 to i - 1.
    if (e.fd >= 0) return fail(i);  // never finished
    e.dirFd = OpenFolder(e.folder, &created);
    mode_t mode = 0;
    // A folder that could not be opened is treated like a link, which refuses the entry.
    const mode_t kind = e.dirFd >= 0 ? KindAt(e.dirFd, e.name, &mode) : S_IFLNK;
    if (kind != 0 && kind != S_IFREG) return fail(i);
    // A replaced file keeps its permissions; the updater must be able to run.
    if (kind == 0) mode = e.folder.empty() && e.name == kUpdaterName ? 0755 : 0644;
    if (::fchmodat(stageFd_, StagedName(i).c_str(), mode, 0) != 0) return fail(i);
    if (kind == S_IFREG) {
      // The old file moves into the staging folder, inside the same program folder, so both
      // renames stay within one file system.
      if (::renameat(e.dirFd, e.name.c_str(), stageFd_, AsideName(i).c_str()) != 0) return fail(i);
      e.hadOld = true;
    }
    if (::renameat(stageFd_, StagedName(i).c_str(), e.dirFd, e.name.c_str()) != 0) {
      // If placing the new file fails, the old file is put back first, because RollBack only
      // visits entries already marked placed.
      if (e.hadOld) ::renameat(stageFd_, AsideName(i).c_str(), e.dirFd, e.name.c_str());
      e.hadOld = false;
      return fail(i);
    }
    e.placed = true;
  }
  // Each target folder is synced so the renames last. The folder handles stay open until the
  // destructor.
  for (TEntry& e : entries_) ::fsync(e.dirFd);
  return true;  // the old files go with the staging folder
}

void TUpdateStage::RollBack(std::size_t count, const std::vector<std::string>& created) {
  // Placed entries are undone in reverse order, putting each old file back or removing the new
  // one.
  for (std::size_t i = count; i-- > 0;) {
    TEntry& e = entries_[i];
    if (!e.placed) continue;
    if (e.hadOld)
      ::renameat(stageFd_, AsideName(i).c_str(), e.dirFd, e.name.c_str());
    else
      ::unlinkat(e.dirFd, e.name.c_str(), 0);
    e.placed = false;
  }
  // created lists shallow folders first, so reverse order removes the deepest first. A folder that
  // is not empty simply stays.
  for (auto it = created.rbegin(); it != created.rend(); ++it)
    ::unlinkat(programFd_, it->c_str(), AT_REMOVEDIR);
}

std::vector<std::string> TUpdateStage::Targets() const {
  std::vector<std::string> paths;
  for (const TEntry& e : entries_) paths.push_back(programDir_ + e.folder + e.name);
  return paths;
}

}  // namespace vm
