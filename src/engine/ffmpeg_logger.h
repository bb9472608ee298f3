#pragma once
// The process-wide log of the codec components and of the codec libraries' own messages.
#include <cstdarg>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "engine/ff_base_component.h"

namespace vm {

enum TLogLevel { llQuiet = 0, llPanic, llFatal, llError, llWarning, llInfo, llVerbose, llDebug };

// TLogLevel n <-> library level (n - 1) * 8.
int LogLevelToLibrary(TLogLevel level);
TLogLevel LibraryToLogLevel(int libraryLevel);
// "quiet" … "debug" (any case) or a library level number; false when neither.
bool LogLevelFromName(const std::string& name, TLogLevel& level);

struct TLogInfo {
  TFFBaseComponent* Sender = nullptr;
  std::uint32_t ThreadID = 0;
  TLogLevel LogLevel = llInfo;
  std::string LogMessage;
};

using TLogEvent = std::function<void(TFFBaseComponent* sender, std::uint32_t threadId, TLogLevel level,
                                     const std::string& msg)>;

class TFFLogger : public TFFBaseComponent {
 public:
  static TFFLogger& Instance();

  TLogLevel LogLevel() const;
  // Also sets the library threshold to the matching library level.
  void SetLogLevel(TLogLevel level);
  bool SetLogLevelByName(const std::string& name);
  int LibraryThreshold() const;

  bool TriggerEventInMainThread() const;
  void SetTriggerEventInMainThread(bool on);
  void SetOnLog(TLogEvent handler);

  void Log(TFFBaseComponent* sender, TLogLevel level, const std::string& message);
  void LogFmt(TFFBaseComponent* sender, TLogLevel level, const char* fmt, ...)
      __attribute__((format(printf, 4, 5)));

  // Called by the loader when avutil is bound and unbound.
  void InstallLibraryCallback();
  void LibraryUnbound();

  // The library's log callback; pieces are joined per thread into lines.
  static void LibraryCallback(void* context, int level, const char* fmt, va_list args);

 private:
  TFFLogger() = default;
  void Emit(TFFBaseComponent* sender, std::uint32_t threadId, TLogLevel level, const std::string& message);
  void LibraryMessage(void* context, int level, const char* fmt, va_list args);

  struct TLogItem {
    std::uint32_t threadId;
    std::string pending;
  };

  mutable std::mutex stateLock_;  // guards logLevel_, libraryLevel_, trigger_, onLog_
  TLogLevel logLevel_ = llInfo;
  int libraryLevel_ = 32;
  bool trigger_ = true;
  TLogEvent onLog_;

  std::mutex lineLock_;  // guards lines_ (the per-thread line buffers)
  std::vector<TLogItem> lines_;
};

// Shorthand for engine code.
inline void Log(TFFBaseComponent* sender, TLogLevel level, const std::string& message) {
  TFFLogger::Instance().Log(sender, level, message);
}

std::uint32_t CurrentThreadId();

}  // namespace vm
