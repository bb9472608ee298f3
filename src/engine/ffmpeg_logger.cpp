/*
 * Keeps the process-wide log level, the handler and the main-thread switch behind stateLock_, and
 * passes both engine messages and the codec library's own messages to that handler. Library
 * messages arrive in pieces through a static callback. They are joined into whole lines in a
 * buffer per thread, guarded by lineLock_, and each finished line is raised with its library level
 * mapped to a TLogLevel. Handlers run outside both locks, and on the main thread when the switch
 * is on.
 */
#include "engine/ffmpeg_logger.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "common/main_thread.h"
#include "common/text_format.h"
#include "engine/av_entry_points.h"

namespace vm {

std::uint32_t CurrentThreadId() {
  return static_cast<std::uint32_t>(::syscall(SYS_gettid));
}

// llQuiet gives -8, llError gives 16, llInfo gives 32 and llDebug gives 48.
int LogLevelToLibrary(TLogLevel level) {
  return (static_cast<int>(level) - 1) * 8;
}

// Inverse of the mapping above, with clamping at both ends: -8 gives llQuiet, 24 gives llWarning,
// 30 rounds down to llWarning, and 48 or more gives llDebug.
TLogLevel LibraryToLogLevel(int v) {
  if (v < -8) return llQuiet;
  if (v >= 48) return llDebug;
  return static_cast<TLogLevel>(v / 8 + 1);
}

bool LogLevelFromName(const std::string& name, TLogLevel& level) {
  static const char* const kNames[] = {"quiet",   "panic", "fatal",   "error",
                                       "warning", "info",  "verbose", "debug"};
  for (int i = 0; i < 8; ++i)
    if (SameText(name, kNames[i])) {
      level = static_cast<TLogLevel>(i);
      return true;
    }
  // This check is needed because strtol on an empty string leaves end at the terminator, which
  // would pass the test below.
  if (name.empty()) return false;
  char* end = nullptr;
  const long v = std::strtol(name.c_str(), &end, 10);
  if (*end != '\0') return false;
  level = LibraryToLogLevel(static_cast<int>(v));
  return true;
}

TFFLogger& TFFLogger::Instance() {
  static TFFLogger* logger = new TFFLogger;  // lives to the end: library threads may log late
  return *logger;
}

TLogLevel TFFLogger::LogLevel() const {
  std::lock_guard lock(stateLock_);
  return logLevel_;
}

int TFFLogger::LibraryThreshold() const {
  std::lock_guard lock(stateLock_);
  return libraryLevel_;
}

void TFFLogger::SetLogLevel(TLogLevel level) {
  int libraryLevel;
  {
    std::lock_guard lock(stateLock_);
    logLevel_ = level;
    libraryLevel_ = libraryLevel = LogLevelToLibrary(level);
  }
  // Called outside the lock. While avutil is unbound the pointer is null and only the stored level
  // changes; InstallLibraryCallback applies that level once avutil is bound.
  if (lav::av_log_set_level) lav::av_log_set_level(libraryLevel);
}

bool TFFLogger::SetLogLevelByName(const std::string& name) {
  TLogLevel level;
  if (!LogLevelFromName(name, level)) return false;
  SetLogLevel(level);
  return true;
}

bool TFFLogger::TriggerEventInMainThread() const {
  std::lock_guard lock(stateLock_);
  return trigger_;
}

void TFFLogger::SetTriggerEventInMainThread(bool on) {
  std::lock_guard lock(stateLock_);
  trigger_ = on;
}

void TFFLogger::SetOnLog(TLogEvent handler) {
  std::lock_guard lock(stateLock_);
  onLog_ = std::move(handler);
}

void TFFLogger::Log(TFFBaseComponent* sender, TLogLevel level, const std::string& message) {
  {
    std::lock_guard lock(stateLock_);
    if (!onLog_) return;
    // A message passes when it is no more detailed than the set level. Verbose messages also pass
    // at any level except quiet, so with llInfo an llVerbose message is raised and an llDebug one
    // is not.
    if (!(logLevel_ >= level || (level == llVerbose && logLevel_ != llQuiet))) return;
  }
  Emit(sender, CurrentThreadId(), level, message);
}

void TFFLogger::LogFmt(TFFBaseComponent* sender, TLogLevel level, const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  char buf[2048];
  // Longer messages are cut to 2047 characters.
  std::vsnprintf(buf, sizeof buf, fmt, args);
  va_end(args);
  Log(sender, level, buf);
}

void TFFLogger::Emit(TFFBaseComponent* sender, std::uint32_t threadId, TLogLevel level,
                     const std::string& message) {
  // Handler and switch are copied under the lock and called without it, so a handler can call back
  // into the logger without deadlocking on the non-recursive stateLock_.
  TLogEvent handler;
  bool trigger;
  {
    std::lock_guard lock(stateLock_);
    handler = onLog_;
    trigger = trigger_;
  }
  if (!handler) return;
  const TLogInfo info{sender, threadId, level, message};
  auto raise = [&] { handler(info.Sender, info.ThreadID, info.LogLevel, info.LogMessage); };
  if (trigger && !MainThread().IsMainThread())
    MainThread().InvokeAndWait(raise);
  else
    raise();
}

void TFFLogger::InstallLibraryCallback() {
  if (!lav::av_log_set_callback) return;
  lav::av_log_set_callback(&TFFLogger::LibraryCallback);
  lav::av_log_set_level(LibraryThreshold());
}

void TFFLogger::LibraryUnbound() {
  std::lock_guard lock(lineLock_);
  lines_.clear();
}

void TFFLogger::LibraryCallback(void* context, int level, const char* fmt, va_list args) {
  Instance().LibraryMessage(context, level, fmt, args);
}

void TFFLogger::LibraryMessage(void* context, int level, const char* fmt, va_list args) {
  if (level > LibraryThreshold()) return;
  std::string prefix;
  if (context) {
    // By the library's convention a context's first member is its AVClass pointer, which supplies
    // the item name for the prefix.
    const AVClass* cls = *static_cast<const AVClass* const*>(context);
    if (cls && cls->item_name) prefix = Format("[%s @ %p]", cls->item_name(context), context);
  }
  char buf[2048] = {};
  std::vsnprintf(buf, sizeof buf, fmt, args);

  const std::uint32_t tid = CurrentThreadId();
  std::vector<std::string> complete;
  {
    std::lock_guard lock(lineLock_);
    TLogItem* item = nullptr;
    for (TLogItem& it : lines_)
      if (it.threadId == tid) item = &it;
    if (!item) {
      lines_.push_back({tid, {}});
      item = &lines_.back();
    }
    // The prefix goes only on the first piece of a line. For example, the pieces "abc" and then
    // "def\nxy" raise "[prefix]abcdef" and keep "xy" until the thread's next piece arrives.
    if (item->pending.empty())
      item->pending = prefix + buf;
    else
      item->pending += buf;
    for (std::size_t lf; (lf = item->pending.find('\n')) != std::string::npos;) {
      complete.push_back(item->pending.substr(0, lf));
      item->pending.erase(0, lf + 1);
    }
    if (item->pending.empty())
      lines_.erase(lines_.begin() + (item - lines_.data()));  // nothing pending: drop the buffer
  }
  // Lines are raised outside the buffer lock: the hand-over may wait for the main
  // thread, which may itself be logging.
  for (const std::string& line : complete) Emit(this, tid, LibraryToLogLevel(level), line);
}

}  // namespace vm
