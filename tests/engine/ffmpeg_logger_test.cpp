/*
 * Exercises the logger singleton that takes both engine messages and the media library's log
 * callback, filters them by level and hands each finished line to a single OnLog handler with the
 * sender, thread id and level. Library output may arrive in pieces; a piece is held per thread
 * until a newline ends its line. The logger can also post handler calls to the main thread.
 * Because the logger is shared across tests, each test installs its own handler and level before
 * it logs.
 */
#include "engine/ffmpeg_logger.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "common/main_thread.h"
#include "engine/av_entry_points.h"
#include "engine/ffmpeg_loader.h"
#include "support/test_paths.h"

using namespace vm;

namespace {

// The two vectors run in parallel: threads[i] is the id reported with lines[i].
struct Captured {
  std::vector<std::pair<TLogLevel, std::string>> lines;
  std::vector<std::uint32_t> threads;
};

// The handler is installed again on every call because other tests replace or clear it. The static
// object outlives each test, so it is emptied before it is returned. The lambda can reach c
// without a capture because c is static.
Captured& Capture() {
  static Captured c;
  TFFLogger::Instance().SetOnLog(
      [](TFFBaseComponent*, std::uint32_t tid, TLogLevel level, const std::string& m) {
        c.lines.emplace_back(level, m);
        c.threads.push_back(tid);
      });
  c = {};
  return c;
}

}  // namespace

TEST(FFLogger, LevelMappingBothWays) {
  // Library levels go in steps of 8 from -8 (quiet) to 48 (debug). Mapping back rounds down to the
  // nearest level: 31 lies below 32 and gives warning, -100 is still quiet, and 56 is still debug.
  EXPECT_EQ(LogLevelToLibrary(llQuiet), -8);
  EXPECT_EQ(LogLevelToLibrary(llInfo), 32);
  EXPECT_EQ(LogLevelToLibrary(llDebug), 48);
  struct {
    int library;
    TLogLevel level;
  } back[] = {{-100, llQuiet}, {-8, llQuiet}, {0, llPanic},    {8, llFatal},  {16, llError}, {24, llWarning},
              {31, llWarning}, {32, llInfo},  {40, llVerbose}, {48, llDebug}, {56, llDebug}};
  for (const auto& c : back) EXPECT_EQ(LibraryToLogLevel(c.library), c.level) << c.library;
}

TEST(FFLogger, FiltersEngineMessagesByLevel) {
  TFFLogger& log = TFFLogger::Instance();
  Captured& c = Capture();
  log.SetLogLevel(llWarning);
  log.Log(nullptr, llInfo, "dropped");
  log.Log(nullptr, llVerbose, "Stream mapping:");  // verbose passes at every level but quiet
  log.Log(nullptr, llWarning, "warned");
  log.SetLogLevel(llQuiet);
  log.Log(nullptr, llVerbose, "dropped too");
  log.Log(nullptr, llError, "dropped as well");
  // A message sent at llQuiet itself passes the quiet setting, so it becomes the third captured
  // line.
  log.Log(nullptr, llQuiet, "task error");
  ASSERT_EQ(c.lines.size(), 3u);
  EXPECT_EQ(c.lines[0].second, "Stream mapping:");
  EXPECT_EQ(c.lines[1].second, "warned");
  EXPECT_EQ(c.lines[2].second, "task error");
}

TEST(FFLogger, LevelByNameOrNumber) {
  TFFLogger& log = TFFLogger::Instance();
  // Names are accepted in upper case, and the library threshold moves with the level, 48 for
  // debug.
  ASSERT_TRUE(log.SetLogLevelByName("DEBUG"));
  EXPECT_EQ(log.LogLevel(), llDebug);
  EXPECT_EQ(log.LibraryThreshold(), 48);
  // A plain number is read as a library level, so 24 selects warning.
  ASSERT_TRUE(log.SetLogLevelByName("24"));
  EXPECT_EQ(log.LogLevel(), llWarning);
  EXPECT_EQ(log.LibraryThreshold(), 24);  // the threshold follows the level set
  EXPECT_FALSE(log.SetLogLevelByName("loud"));
  // The whole text must parse, so "12abc" is refused like an unknown name, and the failed calls
  // keep the warning level.
  EXPECT_FALSE(log.SetLogLevelByName("12abc"));
  EXPECT_EQ(log.LogLevel(), llWarning);
}

namespace {
const char* TesterName(void*) {
  return "tester";
}
// The class's item_name callback supplies the "tester" part of the "[tester @ address]" prefix
// that av_log puts before a message sent with this context.
const AVClass kTesterClass = {"tester", TesterName, nullptr, LIBAVUTIL_VERSION_INT};
struct TesterContext {
  const AVClass* cls = &kTesterClass;
};
}  // namespace

TEST(FFLogger, LibraryPiecesAreJoinedIntoOneLineWithOnePrefix) {
  std::string error;
  ASSERT_TRUE(LoadAVLib(kProbeLibs, vmtest::LibAVDir(), error)) << error;
  Captured& c = Capture();
  TFFLogger::Instance().SetLogLevel(llInfo);
  TesterContext ctx;
  // Neither piece ends in a newline, so both are held and the handler is not called yet.
  lav::av_log(&ctx, AV_LOG_ERROR, "one %d ", 1);
  lav::av_log(&ctx, AV_LOG_ERROR, "two ");
  EXPECT_TRUE(c.lines.empty());
  // The newline ends the held line; the text after it, "rest", is held as the start of the next
  // line.
  lav::av_log(&ctx, AV_LOG_ERROR, "three\nrest");
  ASSERT_EQ(c.lines.size(), 1u);
  char prefix[64];
  std::snprintf(prefix, sizeof prefix, "[tester @ %p]", static_cast<void*>(&ctx));
  // The prefix appears once, at the start of the joined line, and the newline itself is dropped.
  EXPECT_EQ(c.lines[0].second, std::string(prefix) + "one 1 two three");
  EXPECT_EQ(c.lines[0].first, llError);
  EXPECT_EQ(c.threads[0], CurrentThreadId());
  // Debug is above the info threshold, so this message is dropped and does not disturb the held
  // "rest".
  lav::av_log(nullptr, AV_LOG_DEBUG, "above the threshold\n");
  // A bare newline at a passing level ends the held "rest" piece as its own line.
  lav::av_log(nullptr, AV_LOG_WARNING, "\n");
  ASSERT_EQ(c.lines.size(), 2u);
  EXPECT_EQ(c.lines[1].second, "rest");  // the held piece of this thread completes
}

// With a main thread installed, a message logged on a worker reaches the handler only when the
// main thread runs its queued calls.
TEST(FFLogger, WorkerMessagesAreRaisedInTheMainThread) {
  auto main = std::make_shared<TPlainMainThread>();
  SetMainThread(main);
  TFFLogger& log = TFFLogger::Instance();
  log.SetLogLevel(llInfo);
  std::thread::id handlerThread;
  log.SetOnLog([&](TFFBaseComponent*, std::uint32_t, TLogLevel, const std::string&) {
    handlerThread = std::this_thread::get_id();
  });
  std::atomic<bool> done{false};
  std::thread worker([&] {
    log.Log(nullptr, llError, "from worker");
    done = true;
    // Waking the main thread makes PumpUntil check its condition again after the queued call is
    // posted.
    main->Wake();
  });
  // The pump runs the posted handler call on the test thread until the worker reports done.
  main->PumpUntil([&] { return done.load(); });
  worker.join();
  EXPECT_EQ(handlerThread, std::this_thread::get_id());
  // The handler captures locals by reference, so it is removed before they go out of scope.
  log.SetOnLog(nullptr);
}
