/*
 * Reads and writes every program setting in Setup.ini under the user's settings folder, one key
 * per call, each call opening the file afresh through TIniFile with the key's default. The folder
 * and file settings pass through Relocated, so a missing stored path whose last name matches the
 * current default gives way to that default. Some readers bound what they return: ConvertAtOnce is
 * clamped to 1 through the core count, a window place with a zero width or height reads as all
 * defaults, and Recent places outside 1..kRecentCount are answered without touching the file.
 */
#include "service/setup_ini.h"

#include <algorithm>
#include <filesystem>
#include <thread>

#include "common/ini_file.h"
#include "common/program_dir.h"

namespace vm {

namespace {
constexpr char kSetup[] = "Setup";

// lexically_normal keeps a trailing slash, which leaves filename() empty, so the parent is taken
// instead: "/a/prog/Output/" gives "Output", as "/a/prog/Output" does.
std::string LeafName(const std::string& path) {
  std::filesystem::path p = std::filesystem::path(path).lexically_normal();
  if (p.filename().empty()) p = p.parent_path();
  return p.filename().string();
}

// A program folder that was moved or copied keeps its old defaults in Setup.ini: a stored
// path that is gone and carries the default's own name was the old folder's default.
std::string Relocated(const std::string& stored, const std::string& def) {
  // With the error_code overload, exists does not throw; it reports false on an error, so an
  // unreadable stored path is handled as a gone one.
  std::error_code ec;
  if (stored.empty() || std::filesystem::exists(stored, ec)) return stored;
  // For example, a stored "/old/prog/Output/" that no longer exists and a default
  // "/new/prog/Output/" share the name "Output", so the default is returned; a gone "/old/Other/"
  // is returned as stored.
  return LeafName(stored) == LeafName(def) ? def : stored;
}

constexpr char kLastClick[] = "LastClick";
constexpr char kProFiles[] = "ProFiles";
constexpr char kWindow[] = "Window";
}  // namespace

// programDir_ is declared before userDirs_, so it is already slash-terminated when UserDirs reads
// it; reordering the members would hand UserDirs an empty string.
TSetupIni::TSetupIni(std::string programDir)
    : programDir_(IncludeTrailingSlash(programDir)), userDirs_(UserDirs(programDir_)) {}

TSetupIni::TSetupIni() : TSetupIni(ProgramDir()) {}

std::string TSetupIni::ReadString(const char* section, const char* key, const std::string& def) const {
  // No value is cached, so every read sees the file as it stands, including writes made through
  // another TSetupIni.
  return TIniFile(FileName()).ReadString(section, key, def);
}

int TSetupIni::ReadInteger(const char* section, const char* key, int def) const {
  return TIniFile(FileName()).ReadInteger(section, key, def);
}

bool TSetupIni::WriteString(const char* section, const char* key, const std::string& value) const {
  TIniFile ini(FileName());
  return ini.WriteString(section, key, value);
}

bool TSetupIni::WriteInteger(const char* section, const char* key, int value) const {
  TIniFile ini(FileName());
  return ini.WriteInteger(section, key, value);
}

std::string TSetupIni::OutputDir() const {
  // The default serves twice: as the value when the key is absent and as the replacement for a
  // relocated path.
  return Relocated(ReadString(kSetup, "OutputDir", DefaultOutputDir()), DefaultOutputDir());
}
bool TSetupIni::SetOutputDir(const std::string& dir) const {
  return WriteString(kSetup, "OutputDir", dir);
}
std::string TSetupIni::Snapshot() const {
  return Relocated(ReadString(kSetup, "Snapshot", DefaultSnapshotDir()), DefaultSnapshotDir());
}
bool TSetupIni::SetSnapshot(const std::string& dir) const {
  return WriteString(kSetup, "Snapshot", dir);
}
std::string TSetupIni::SoundFile() const {
  return Relocated(ReadString(kSetup, "SoundFile", DefaultSoundFile()), DefaultSoundFile());
}
bool TSetupIni::SetSoundFile(const std::string& file) const {
  return WriteString(kSetup, "SoundFile", file);
}
int TSetupIni::SnapshotCount() const {
  return ReadInteger(kSetup, "Snapshot_count", 0);
}
bool TSetupIni::SetSnapshotCount(int count) const {
  return WriteInteger(kSetup, "Snapshot_count", count);
}
int TSetupIni::SnapshotFormat() const {
  return ReadInteger(kSetup, "Snapshot_format", 0);
}
bool TSetupIni::SetSnapshotFormat(int index) const {
  return WriteInteger(kSetup, "Snapshot_format", index);
}
int TSetupIni::ThreadMode() const {
  return ReadInteger(kSetup, "ThreadMode", 3);
}
bool TSetupIni::SetThreadMode(int index) const {
  return WriteInteger(kSetup, "ThreadMode", index);
}
bool TSetupIni::Sound() const {
  return ReadInteger(kSetup, "Sound", 1) != 0;
}
bool TSetupIni::SetSound(bool on) const {
  return WriteInteger(kSetup, "Sound", on ? 1 : 0);
}
bool TSetupIni::ClipMode() const {
  return ReadInteger(kSetup, "ClipMode", 1) != 0;
}
bool TSetupIni::SetClipMode(bool accurate) const {
  return WriteInteger(kSetup, "ClipMode", accurate ? 1 : 0);
}
int TSetupIni::ConvertAtOnce() const {
  // Only the read is bounded: a stored 0 reads as 1, and a stored 64 reads as 8 on an 8-core
  // machine, while SetConvertAtOnce writes any number unchanged.
  return std::clamp(ReadInteger(kSetup, "ConvertAtOnce", 1), 1, MaxConvertAtOnce());
}
bool TSetupIni::SetConvertAtOnce(int count) const {
  return WriteInteger(kSetup, "ConvertAtOnce", count);
}
int TSetupIni::MaxConvertAtOnce() {
  // hardware_concurrency may return 0 when the count is unknown; the floor of 1 keeps std::clamp's
  // lower bound from ever exceeding its upper bound.
  return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}
bool TSetupIni::Update() const {
  return ReadInteger(kSetup, "Update", 1) != 0;
}
bool TSetupIni::SetUpdate(bool on) const {
  return WriteInteger(kSetup, "Update", on ? 1 : 0);
}
int TSetupIni::Autoupdate() const {
  return ReadInteger(kSetup, "Autoupdate", 1);
}
bool TSetupIni::SetAutoupdate(int index) const {
  return WriteInteger(kSetup, "Autoupdate", index);
}
std::string TSetupIni::Date() const {
  return ReadString(kSetup, "Date", "2010-02-02");
}
bool TSetupIni::SetDate(const std::string& date) const {
  return WriteString(kSetup, "Date", date);
}
int TSetupIni::DateCount() const {
  return ReadInteger(kSetup, "Date_count", 0);
}
bool TSetupIni::SetDateCount(int count) const {
  return WriteInteger(kSetup, "Date_count", count);
}

TSetupIni::TWindowPlace TSetupIni::WindowPlace() const {
  TIniFile ini(FileName());
  TWindowPlace place;
  place.Left = ini.ReadInteger(kWindow, "Left", 0);
  place.Top = ini.ReadInteger(kWindow, "Top", 0);
  // Negative sizes read as 0, so they fall under the reset below.
  place.Width = std::max(0, ini.ReadInteger(kWindow, "Width", 0));
  place.Height = std::max(0, ini.ReadInteger(kWindow, "Height", 0));
  place.Maximized = ini.ReadInteger(kWindow, "Maximized", 0) != 0;
  // One zero dimension discards the whole place, Left, Top and Maximized included: Width 800 with
  // Height 0 returns all zeros, which callers read as never saved.
  if (place.Width == 0 || place.Height == 0) place = TWindowPlace();
  return place;
}
bool TSetupIni::SetWindowPlace(const TWindowPlace& place) const {
  TIniFile ini(FileName());
  // The && chain stops at the first failed write, so the keys after it keep their old values and
  // false is returned.
  return ini.WriteInteger(kWindow, "Left", place.Left) && ini.WriteInteger(kWindow, "Top", place.Top) &&
         ini.WriteInteger(kWindow, "Width", place.Width) &&
         ini.WriteInteger(kWindow, "Height", place.Height) &&
         ini.WriteInteger(kWindow, "Maximized", place.Maximized ? 1 : 0);
}

std::string TSetupIni::LastClickRoot() const {
  return ReadString(kLastClick, "Root", "");
}
bool TSetupIni::SetLastClickRoot(const std::string& name) const {
  return WriteString(kLastClick, "Root", name);
}
int TSetupIni::LastClickSubitem() const {
  return ReadInteger(kLastClick, "Subitem", -1);
}
bool TSetupIni::SetLastClickSubitem(int index) const {
  return WriteInteger(kLastClick, "Subitem", index);
}

int TSetupIni::DefaultProfile() const {
  return ReadInteger(kProFiles, "Default", 0);
}
bool TSetupIni::SetDefaultProfile(int index) const {
  return WriteInteger(kProFiles, "Default", index);
}

int TSetupIni::Recent(int place) const {
  // An out-of-range place answers -1, the same as an empty place; valid places map to the keys
  // "Recent_1" through "Recent_10".
  if (place < 1 || place > kRecentCount) return -1;
  return ReadInteger(kProFiles, ("Recent_" + std::to_string(place)).c_str(), -1);
}

bool TSetupIni::SetRecent(int place, int index) const {
  // An out-of-range place writes nothing and reports failure.
  if (place < 1 || place > kRecentCount) return false;
  return WriteInteger(kProFiles, ("Recent_" + std::to_string(place)).c_str(), index);
}

}  // namespace vm
