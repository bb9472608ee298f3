/*
 * Installs the program into a user folder and writes a list the uninstaller can later work
 * through. Install runs every step in order: CheckPrefix, copying each program file, the desktop
 * entry and icon, the key-store registration, then the list. CheckPrefix must run first, because
 * it sets prefix_ and oldLines_. CopyOne and MakeDir record what they create in files_ and dirs_;
 * MergeOldList then adds what an earlier install listed. Each step reports failure through Fail,
 * which stores the text in error_ and returns false, so Install stops at the first failure and
 * keeps whatever was already copied.
 */
#include "install/installer.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>

#include "platform/key_store.h"
#include "uninstall/desktop_files.h"
#include "uninstall/uninstall_list.h"

namespace vm::install {

namespace fs = std::filesystem;

namespace {

// weakly_canonical resolves the part of the path that exists; on error the path is only cleaned
// lexically. Trailing slashes are removed, so "/opt/vm/" becomes "/opt/vm" while "/" stays "/".
std::string Normal(const std::string& path) {
  std::error_code ec;
  fs::path p = fs::weakly_canonical(fs::absolute(path), ec);
  if (ec) p = fs::absolute(path).lexically_normal();
  std::string s = p.string();
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

// The prefix must end at a '/', so "/opt/vmx" is not within "/opt/vm"; "/" contains every path.
// Both arguments are expected in Normal form.
bool Within(const std::string& path, const std::string& folder) {
  return path == folder || folder == "/" ||
         (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
          path[folder.size()] == '/');
}

// Counts slashes: "/a/b" is 2, which orders folders deepest first.
std::size_t Depth(const std::string& path) {
  return static_cast<std::size_t>(std::count(path.begin(), path.end(), '/'));
}

// Bytes below 0x20 include the newline, which would split a line of the newline-separated list.
bool HasControlCharacters(const std::string& text) {
  return std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; });
}

}  // namespace

const std::vector<std::string>& ProgramFiles() {
  static const std::vector<std::string> files = {"vidmoor",   "vidmoor-cli",  "Uninstall", "format.dat",
                                                 "Help.html", "Complete.wav", "LibAV",     "data"};
  return files;
}

const std::vector<std::string>& MediaTypes() {
  static const std::vector<std::string> types = {"video/x-msvideo",
                                                 "video/mpeg",
                                                 "video/x-ms-wmv",
                                                 "video/x-ms-asf",
                                                 "video/dv",
                                                 "video/mp2t",
                                                 "video/quicktime",
                                                 "video/mp4",
                                                 "video/x-m4v",
                                                 "video/3gpp",
                                                 "video/3gpp2",
                                                 "video/x-matroska",
                                                 "video/webm",
                                                 "video/ogg",
                                                 "video/x-ogm+ogg",
                                                 "video/x-theora+ogg",
                                                 "video/x-flv",
                                                 "video/x-nsv",
                                                 "application/vnd.rn-realmedia",
                                                 "video/vnd.rn-realvideo",
                                                 "audio/mpeg",
                                                 "audio/mp2",
                                                 "audio/aac",
                                                 "audio/mp4",
                                                 "audio/x-m4a",
                                                 "audio/x-wav",
                                                 "audio/x-ms-wma",
                                                 "audio/flac",
                                                 "audio/x-flac+ogg",
                                                 "audio/ogg",
                                                 "audio/x-vorbis+ogg",
                                                 "audio/x-opus+ogg",
                                                 "audio/x-matroska",
                                                 "audio/webm",
                                                 "audio/ac3",
                                                 "audio/vnd.dts",
                                                 "audio/x-musepack",
                                                 "audio/x-ape",
                                                 "audio/x-wavpack",
                                                 "audio/x-tta",
                                                 "audio/x-aiff",
                                                 "audio/vnd.rn-realaudio",
                                                 "audio/amr"};
  return types;
}

// The percent sign is always doubled. Quoting is used when the argument is empty or holds a
// reserved character; inside quotes, double quote, backtick, dollar and backslash get a backslash.
// Example: "/a$b" becomes "/a\$b" in quotes, and then "/a\\$b" after backslashes are doubled.
std::string DesktopExecArgument(const std::string& arg) {
  static const std::string reserved = " \t\n\"'\\><~|&;$*?#()`";
  std::string out;
  const bool quote = arg.empty() || arg.find_first_of(reserved) != std::string::npos;
  for (char c : arg) {
    if (c == '%') {
      out += "%%";
      continue;
    }
    if (quote && (c == '"' || c == '`' || c == '$' || c == '\\')) out += '\\';
    out += c;
  }
  if (quote) out = '"' + out + '"';
  // The whole value is a string of the entry, where a backslash is written twice.
  std::string escaped;
  for (char c : out) escaped += c == '\\' ? std::string("\\\\") : std::string(1, c);
  return escaped;
}

std::string DesktopEntryText(const std::string& programDir) {
  std::string types;
  for (const std::string& type : MediaTypes()) types += type + ";";
  std::string tryExec;
  // TryExec is not quoted, so only its backslashes are doubled.
  for (char c : programDir + "/vidmoor") tryExec += c == '\\' ? std::string("\\\\") : std::string(1, c);
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Version=1.4\n"
         "Name=Vidmoor\n"
         "GenericName=Video Converter\n"
         "Comment=Convert video and audio files for phones, players and other devices\n"
         "Icon=vidmoor\n"
         "TryExec=" +
         tryExec +
         "\n"
         "Exec=" +
         DesktopExecArgument(programDir + "/vidmoor") +
         " %F\n"
         "Terminal=false\n"
         "Categories=AudioVideo;Video;\n"
         "Keywords=convert;converter;video;audio;\n"
         "MimeType=" +
         types + "\n";
}

TInstaller::TInstaller(TInstallOptions options) : options_(std::move(options)) {}

// Returns false so callers can write return Fail(...).
bool TInstaller::Fail(const std::string& text) {
  error_ = text;
  return false;
}

bool TInstaller::CheckPrefix() {
  // Control characters are checked after Normal, on the absolute path that will be listed.
  if (options_.Prefix.empty()) return Fail("no program folder given");
  prefix_ = Normal(options_.Prefix);
  if (HasControlCharacters(prefix_)) return Fail("the program folder's name holds control characters");
  const std::string home = options_.HomeDir.empty() ? std::string() : Normal(options_.HomeDir);
  // The uninstaller removes whatever the list names inside the program folder.
  if (prefix_ == "/" || (!home.empty() && Within(home, prefix_)))
    return Fail(prefix_ + " holds the home folder; choose a folder of its own");
  // The build's folder itself, or a folder inside what is copied, would copy into itself.
  const std::string source = Normal(options_.SourceDir);
  // Fails when the build folder is the prefix or lies inside it, and when the prefix lies inside
  // any copied program file or folder.
  bool overlaps = Within(source, prefix_);
  for (const std::string& name : ProgramFiles()) overlaps = overlaps || Within(prefix_, source + "/" + name);
  if (overlaps) return Fail(prefix_ + " overlaps the build's program folder " + options_.SourceDir);
  std::error_code ec;
  // A folder that exists must be either empty or hold a list that ReadUninstallList accepts; a
  // list with unreadable contents counts as foreign.
  if (fs::exists(prefix_, ec)) {
    if (!fs::is_directory(prefix_, ec)) return Fail(prefix_ + " is not a folder");
    std::vector<std::string> lines;
    const bool ours = uninstall::ReadUninstallList(prefix_ + "/" + uninstall::kListFileName, lines);
    if (!ours && !fs::is_empty(prefix_, ec))
      return Fail(prefix_ + " is not empty and holds no Vidmoor installation; choose another folder");
    // The first line is skipped, since Install writes the list header there.
    if (ours) oldLines_.assign(lines.begin() + 1, lines.end());
  }
  return true;
}

// Folders are listed only when listed is true, so shared XDG folders are made but never named for
// removal; repeated folders are listed once.
bool TInstaller::MakeDir(const std::string& dir, bool listed) {
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) {
    fs::create_directories(dir, ec);
    if (ec) return Fail("cannot make " + dir + ": " + ec.message());
  }
  if (listed && std::find(dirs_.begin(), dirs_.end(), dir) == dirs_.end()) dirs_.push_back(dir);
  return true;
}

bool TInstaller::CopyOne(const std::string& from, const std::string& to) {
  // A new file under a private name, then renamed: a running copy keeps its old file.
  const std::string temp = to + ".install-" + std::to_string(::getpid());
  std::error_code ec;
  fs::remove(temp, ec);
  // symlink_status lets a link be copied as a link with the same target, rather than as the file
  // it points to.
  const fs::file_status st = fs::symlink_status(from, ec);
  if (fs::is_symlink(st)) {
    fs::create_symlink(fs::read_symlink(from, ec), temp, ec);
  } else if (fs::is_regular_file(st)) {
    fs::copy_file(from, temp, fs::copy_options::overwrite_existing, ec);
  } else {
    return Fail(from + " is not a file");
  }
  // rename replaces the target in one step, and a process that still has the old file open keeps
  // it.
  if (!ec) fs::rename(temp, to, ec);
  if (ec) {
    fs::remove(temp);
    return Fail("cannot write " + to + ": " + ec.message());
  }
  if (std::find(files_.begin(), files_.end(), to) == files_.end()) files_.push_back(to);
  return true;
}

bool TInstaller::CopyTree(const std::string& from, const std::string& to) {
  std::error_code ec;
  // A symlink to a folder fails this test and is copied by CopyOne as a link.
  if (!fs::is_directory(fs::symlink_status(from, ec))) return CopyOne(from, to);
  if (!MakeDir(to, true)) return false;
  std::vector<std::string> names;
  for (const fs::directory_entry& e : fs::directory_iterator(from, ec)) names.push_back(e.path().filename());
  if (ec) return Fail("cannot read " + from + ": " + ec.message());
  // Sorting gives the same copy and list order on every run.
  std::sort(names.begin(), names.end());
  for (const std::string& name : names)
    if (!CopyTree(from + "/" + name, to + "/" + name)) return false;
  return true;
}

bool TInstaller::WriteText(const std::string& file, const std::string& text) {
  const std::string temp = file + ".install-" + std::to_string(::getpid());
  {
    // The stream is closed at the end of this block, before the rename.
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out.flush()) return Fail("cannot write " + file);
  }
  std::error_code ec;
  fs::rename(temp, file, ec);
  if (ec) {
    fs::remove(temp);
    return Fail("cannot write " + file + ": " + ec.message());
  }
  return true;
}

void TInstaller::MergeOldList() {
  // What an earlier install listed and is still there stays listed, so nothing is orphaned.
  std::error_code ec;
  for (const std::string& line : oldLines_) {
    const uninstall::TListEntry entry = uninstall::ParseEntry(line);
    // symlink_status counts a dangling link as present; entries with an empty path are skipped.
    if (entry.Path.empty() || !fs::exists(fs::symlink_status(entry.Path, ec))) continue;
    auto& into = entry.Kind == uninstall::TEntryKind::File ? files_ : dirs_;
    // The merge runs after this install's own entries are recorded, so they stay first and old
    // duplicates are skipped.
    if (std::find(into.begin(), into.end(), entry.Path) == into.end()) into.push_back(entry.Path);
  }
}

bool TInstaller::Install() {
  // All state is reset, so a second call does not reuse the lists of an earlier one.
  error_.clear();
  files_.clear();
  dirs_.clear();
  oldLines_.clear();
  if (!CheckPrefix()) return false;
  for (const std::string& name : ProgramFiles()) {
    std::error_code ec;
    // Every source entry is checked before anything is created.
    if (!fs::exists(options_.SourceDir + "/" + name, ec))
      return Fail(options_.SourceDir + "/" + name + " is missing; build the program first");
  }
  const uninstall::TDesktopFiles desktop = uninstall::TDesktopFiles::In(options_.DataHome);
  if (!MakeDir(prefix_, true)) return false;
  for (const std::string& name : ProgramFiles())
    if (!CopyTree(options_.SourceDir + "/" + name, prefix_ + "/" + name)) return false;

  // The desktop folders are shared, so they are not listed.
  if (!MakeDir(fs::path(desktop.Entry).parent_path(), false) ||
      !MakeDir(fs::path(desktop.Icon).parent_path(), false))
    return false;
  if (!CopyOne(options_.IconFile, desktop.Icon) || !WriteText(desktop.Entry, DesktopEntryText(prefix_)))
    return false;
  // WriteText does not record its file, so the entry is listed here; the icon is recorded by
  // CopyOne.
  files_.push_back(desktop.Entry);

  TIniKeyStore keys(options_.KeyStoreFile);
  // The && chain stops at the first write that fails.
  const bool registered = keys.WriteString(kUninstallKey, "DisplayName", "Vidmoor") &&
                          keys.WriteString(kUninstallKey, "DisplayVersion", options_.Version) &&
                          keys.WriteString(kUninstallKey, "InstallLocation", prefix_) &&
                          keys.WriteString(kUninstallKey, "UninstallString", prefix_ + "/Uninstall") &&
                          keys.WriteString(kUninstallKey, "DisplayIcon", desktop.Icon);
  if (!registered) return Fail("cannot register in " + options_.KeyStoreFile);

  MergeOldList();
  const std::string listFile = prefix_ + "/" + uninstall::kListFileName;
  // The list names itself, so the uninstaller removes it too.
  if (std::find(files_.begin(), files_.end(), listFile) == files_.end()) files_.push_back(listFile);
  // Files first, then folders from the deepest up, so each folder is empty when its turn comes.
  std::stable_sort(dirs_.begin(), dirs_.end(),
                   [](const std::string& a, const std::string& b) { return Depth(a) > Depth(b); });
  listLines_ = {uninstall::kListHeader};
  for (const std::string& file : files_) listLines_.push_back(file);
  for (const std::string& dir : dirs_) listLines_.push_back(uninstall::kDirMarker + dir);
  std::string text;
  for (const std::string& line : listLines_) text += line + "\n";
  return WriteText(listFile, text);
}

}  // namespace vm::install
