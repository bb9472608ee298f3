/*
 * Shared helpers for the transcoder tests: they read files back with ffprobe, make the source
 * clips, and run a component's tasks until the final event. Run puts in its own OnTerminate
 * handler, starts the tasks and pumps the main thread until the event with TaskIndex -1 arrives,
 * collecting every terminate event in the order it is received. TRunResult::Task then finds one
 * task's event in that list. Convert adds a single task to a given or local component and runs it.
 * SetUpTestSuite loads the libraries once for the suite, and SetUp gives each test a scratch
 * directory named after it.
 */
#include "transcode_fixture.h"

#include <mutex>
#include <sstream>

#include "common/main_thread.h"
#include "engine/ffmpeg_loader.h"
#include "support/test_paths.h"

namespace vmtest {

// Returns the first event with that index, or nullptr when that task raised none; the pointer is
// valid only while the result lives.
const vm::TTerminateInfo* TRunResult::Task(int index) const {
  for (const auto& e : events)
    if (e.TaskIndex == index) return &e;
  return nullptr;
}

TProbe ProbeFile(const std::string& file) {
  TProbe p;
  std::string out;
  const std::string cmd =
      "ffprobe -v error -count_frames -show_entries "
      "stream=codec_type,codec_name,codec_tag_string,width,height,nb_read_frames,start_time:format=duration "
      "-of flat '" +
      file + "' 2>/dev/null";
  // When ffprobe fails, the probe is returned before ok is set.
  if (Run(cmd, &out) != 0) return p;
  // streams.stream.N.key="value" and format.duration="value"
  std::map<int, std::map<std::string, std::string>> streams;
  std::istringstream lines(out);
  std::string line;
  while (std::getline(lines, line)) {
    const auto eq = line.find('=');
    if (eq == std::string::npos) continue;
    std::string key = line.substr(0, eq), value = line.substr(eq + 1);
    // Strips the quotes that the flat format puts around values, so "mpeg4" in quotes becomes
    // mpeg4.
    if (value.size() >= 2 && value.front() == '"') value = value.substr(1, value.size() - 2);
    if (key == "format.duration") p.duration = std::atof(value.c_str());
    if (key.rfind("streams.stream.", 0) != 0) continue;
    // 15 is the length of "streams.stream.", so "streams.stream.0.width" leaves "0.width", which
    // is split into stream 0 and key width.
    key = key.substr(15);
    const auto dot = key.find('.');
    streams[std::atoi(key.substr(0, dot).c_str())][key.substr(dot + 1)] = value;
  }
  // The map runs in order of stream index, so the lowest-numbered video stream and audio stream
  // are the ones used, and the empty checks skip any later ones.
  for (auto& [index, s] : streams) {
    if (s["codec_type"] == "video" && p.videoCodec.empty()) {
      p.videoCodec = s["codec_name"];
      p.videoTag = s["codec_tag_string"];
      p.width = std::atoi(s["width"].c_str());
      p.height = std::atoi(s["height"].c_str());
      p.videoFrames = std::atoi(s["nb_read_frames"].c_str());
      p.firstVideoTime = std::atof(s["start_time"].c_str());
    } else if (s["codec_type"] == "audio" && p.audioCodec.empty()) {
      p.audioCodec = s["codec_name"];
    }
  }
  p.ok = true;
  return p;
}

void TranscodeTest::SetUpTestSuite() {
  vm::MainThread();  // the test's own thread is the main thread
  std::string error;
  ASSERT_TRUE(vm::LoadAVLib(vm::kTranscoderLibs, LibAVDir(), error)) << error;
}

void TranscodeTest::SetUp() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(info->test_suite_name()) + "_" + info->name();
  // Names of parameterized tests contain '/', which would otherwise split the scratch path into
  // nested directories.
  for (char& c : name)
    if (c == '/') c = '_';
  dir_ = ScratchDir(name);
}

std::string TranscodeTest::Clip2s() {
  return Generate("transcode-clip-2s.avi",
                  "-f lavfi -i testsrc=duration=2:size=320x240:rate=25 -f lavfi -i "
                  "sine=frequency=440:duration=2:sample_rate=44100 -ac 2 -c:v mpeg4 -q:v 4 -c:a libmp3lame "
                  "-b:a 128k");
}

std::string TranscodeTest::JumpClip() {
  // Frames 0..9 at 1/25 s, then times moved on by three periods, in a container that keeps them.
  return Generate("transcode-jump3.mkv",
                  "-f lavfi -i testsrc=duration=1:size=160x120:rate=25 "
                  "-vf \"setpts='if(lt(N,10),N,N+3)/25/TB'\" -c:v mpeg4 -q:v 4 -an");
}

TRunResult TranscodeTest::Run(vm::TTranscoder& t, int concurrent) {
  TRunResult result;
  std::mutex eventsLock;  // guards result.events
  bool final = false;
  // Events may arrive from other threads, so they are collected under the lock, and the wait ends
  // once the final event has been seen.
  t.OnTerminate = [&](vm::TFFBaseComponent*, const vm::TTerminateInfo& info) {
    std::lock_guard lock(eventsLock);
    result.events.push_back(info);
    final |= info.TaskIndex == -1;
  };
  t.StartTask(concurrent);
  vm::MainThread().PumpUntil([&] {
    std::lock_guard lock(eventsLock);
    return final;
  });
  t.OnTerminate = nullptr;  // the handler's state ends here
  return result;
}

TRunResult TranscodeTest::Convert(const std::string& input, const vm::TOutputOptions& out,
                                  vm::TTranscoder* with) {
  vm::TTranscoder local;
  // A given component keeps the caller's handlers and settings; otherwise a local component is
  // used and is destroyed on return.
  vm::TTranscoder& t = with ? *with : local;
  const int task = t.AddTask(input);
  EXPECT_GE(task, 0) << t.LastError();
  // A refused input returns an empty result, so the caller's Task(0) gives nullptr.
  if (task < 0) return {};
  EXPECT_TRUE(t.SetOutputFile(task, out.FileName, &out)) << t.LastError();
  // On a thread of its own, as the program runs it: every stage of the run takes part.
  return Run(t, 1);
}

}  // namespace vmtest
