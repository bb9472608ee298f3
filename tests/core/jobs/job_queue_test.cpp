// Queueing entries into the transcoder: task bookkeeping, merged items and the failure box.
#include <gtest/gtest.h>

#include <filesystem>

#include "common/main_thread.h"
#include "core/jobs/job_queue.h"
#include "engine/ffmpeg_loader.h"
#include "support/test_paths.h"

namespace {

using vm::TTree;

// Collects warnings instead of showing them, so tests can count and read their exact text.
struct TRecordedMessages : vm::TJobMessages {
  std::vector<std::string> warnings;
  void Warning(const std::string& text) override { warnings.push_back(text); }
};

class JobQueueTest : public ::testing::Test {
 protected:
  // MainThread is called before anything else in the suite, and the libav libraries are loaded
  // once for all its tests.
  static void SetUpTestSuite() {
    vm::MainThread();
    std::string error;
    ASSERT_TRUE(vm::LoadAVLib(vm::kTranscoderLibs, vmtest::LibAVDir(), error)) << error;
  }
  // Each test gets a scratch folder named after itself, with out and Merge created ahead of time.
  // Outputs go to the first setting's folder and merge passes into Merge under the second.
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = vmtest::ScratchDir(std::string("job_queue_") + info->name());
    builder_.Settings = {dir_ + "out", dir_, true, false, false};
    std::filesystem::create_directories(dir_ + "out");
    std::filesystem::create_directories(dir_ + "Merge");
  }

  // Generates a one-second 160x120 clip with mpeg4 video and mp2 audio; Entry's sizes match it.
  static std::string Clip() {
    return vmtest::Generate("jobs-queue-clip.avi",
                            "-f lavfi -i testsrc=duration=1:size=160x120:rate=10 -f lavfi -i "
                            "sine=duration=1:sample_rate=22050 -c:v mpeg4 -c:a mp2");
  }

  static TTree Entry(int id, const std::string& path) {
    TTree e;
    e.ID = id;
    e.FilePath = e.OutputBase = e.FileName = path;
    e.ProfileName = "AVI";
    e.State = "Ready";
    e.Extension = ".avi";
    e.SourceWidth = 160;
    e.SourceHeight = 120;
    e.Width = 160;
    e.Height = 120;
    e.Volume = -1;
    return e;
  }

  std::string dir_;
  vm::TTranscoder transcoder_;
  vm::TJobBuilder builder_;
  vm::TJobLists lists_;
  TRecordedMessages messages_;
  // Members are initialised in declaration order, so the queue must stay declared after the four
  // objects it is given.
  vm::TJobQueue queue_{transcoder_, builder_, lists_, messages_};
};

TEST_F(JobQueueTest, EachEntryBecomesATaskTaggedWithItsID) {
  TTree a = Entry(7, Clip());
  TTree b = Entry(9, Clip());
  ASSERT_TRUE(queue_.QueueEntry(a));
  ASSERT_TRUE(queue_.QueueEntry(b));
  // Entry IDs are recorded as strings, in the order the entries were queued.
  EXPECT_EQ(lists_.TaskEntryIDs, (std::vector<std::string>{"7", "9"}));
  ASSERT_EQ(transcoder_.TaskCount(), 2);
  vm::TOutputOptions first, second;
  transcoder_.GetOutputOptions(0, 0, first);
  transcoder_.GetOutputOptions(1, 0, second);
  EXPECT_EQ(first.Tag, 7);
  EXPECT_EQ(second.Tag, 9);
  // Each is written under its hidden temporary name, which exists once attached: the second
  // output of the same name steps aside, and nothing carries a finished name yet.
  EXPECT_EQ(first.FileName, dir_ + "out/.jobs-queue-clip_(new).avi.part");
  EXPECT_EQ(second.FileName, dir_ + "out/.jobs-queue-clip_(new_1).avi.part");
  EXPECT_TRUE(std::filesystem::exists(first.FileName));
  EXPECT_FALSE(std::filesystem::exists(dir_ + "out/jobs-queue-clip_(new).avi"));
  EXPECT_TRUE(messages_.warnings.empty());
}

TEST_F(JobQueueTest, AFailedTaskShowsTheErrorBoxAndStopsTheQueueing) {
  // The failure box shows a short code padded by 20 spaces on each side, while LastError keeps the
  // full message naming the file.
  const std::string padded = std::string(20, ' ') + "Error ID=01" + std::string(20, ' ');
  TTree missing = Entry(3, dir_ + "missing.avi");
  EXPECT_FALSE(queue_.QueueEntry(missing));
  EXPECT_EQ(messages_.warnings, std::vector<std::string>{padded});
  EXPECT_NE(queue_.LastError().find("missing.avi"), std::string::npos) << queue_.LastError();

  // An output that cannot be created: the task it was for is removed again.
  builder_.Settings.OutputDir = dir_ + "no/such/folder";
  TTree unwritable = Entry(4, Clip());
  EXPECT_FALSE(queue_.QueueEntry(unwritable));
  EXPECT_EQ(messages_.warnings.size(), 2u);
  // With the task removed again, the task count and the ID list both return to empty.
  EXPECT_EQ(transcoder_.TaskCount(), 0);
  EXPECT_TRUE(lists_.TaskEntryIDs.empty());
}

// A missing encoder is reported by name, in quotes, and the same text becomes LastError. No task,
// ID or output file is left behind.
TEST_F(JobQueueTest, AMissingEncoderIsNamedAndNothingIsQueued) {
  TTree a = Entry(5, Clip());
  a.VideoEncoder = "libnosuchvideo";
  EXPECT_FALSE(queue_.QueueEntry(a));
  ASSERT_EQ(messages_.warnings.size(), 1u);
  EXPECT_NE(messages_.warnings[0].find("\"libnosuchvideo\""), std::string::npos) << messages_.warnings[0];
  EXPECT_EQ(queue_.LastError(), messages_.warnings[0]);
  EXPECT_EQ(transcoder_.TaskCount(), 0);
  EXPECT_TRUE(lists_.TaskEntryIDs.empty());
  EXPECT_TRUE(std::filesystem::is_empty(dir_ + "out"));

  // A missing audio encoder too; the other failures keep their box.
  TTree b = Entry(6, Clip());
  b.AudioEncoder = "libnosuchaudio";
  EXPECT_FALSE(queue_.QueueEntry(b));
  TTree missing = Entry(7, dir_ + "missing.avi");
  EXPECT_FALSE(queue_.QueueEntry(missing));
  ASSERT_EQ(messages_.warnings.size(), 3u);
  EXPECT_NE(messages_.warnings[1].find("\"libnosuchaudio\""), std::string::npos) << messages_.warnings[1];
  // Failures other than a missing encoder still show the generic QueueErrorText box.
  EXPECT_EQ(messages_.warnings[2], vm::QueueErrorText());
}

// Left-out entries count as success: true is returned, yet no task is queued and nothing is
// warned.
TEST_F(JobQueueTest, EntriesWithoutProfileOrDoneAreLeftOut) {
  TTree none = Entry(1, Clip());
  none.ProfileName = "---";
  TTree done = Entry(2, Clip());
  done.State = "Done";
  EXPECT_TRUE(queue_.QueueEntry(none));
  EXPECT_TRUE(queue_.QueueEntry(done));
  EXPECT_EQ(transcoder_.TaskCount(), 0);
  EXPECT_TRUE(messages_.warnings.empty());
}

// The missing file is skipped without a warning. The effect entry queues no task but adds " " to
// MergeTemp. The item's ID appears once in Merge_ID_LIST and tags each of the two queued tasks.
TEST_F(JobQueueTest, AMergedItemQueuesEachFileIntoMerge) {
  TTree item = Entry(20, "Merged Item 1");
  item.IsMerged = true;
  TTree wide = Entry(21, Clip());
  TTree effect;
  effect.FileName = "Effect";
  TTree missing = Entry(22, dir_ + "gone.avi");
  TTree tall = Entry(23, vmtest::Generate("jobs-queue-tall.avi",
                                          "-f lavfi -i testsrc=duration=1:size=120x160:rate=10 -c:v mpeg4"));
  tall.SourceWidth = 120;
  tall.SourceHeight = 160;
  ASSERT_TRUE(queue_.QueueMergedItem(item, {&wide, &missing, &tall, &effect}));

  EXPECT_EQ(lists_.Merge_ID_LIST, std::vector<std::string>{"20"});
  EXPECT_EQ(lists_.TaskEntryIDs, (std::vector<std::string>{"20", "20"}));
  EXPECT_EQ(lists_.MergeTemp, (std::vector<std::string>{dir_ + "Merge/Merge_Temp_(new).avi",
                                                        dir_ + "Merge/Merge_Temp_(new_1).avi", " "}));
  EXPECT_TRUE(messages_.warnings.empty());
  ASSERT_EQ(transcoder_.TaskCount(), 2);
  vm::TOutputOptions second;
  transcoder_.GetOutputOptions(1, 0, second);
  EXPECT_EQ(second.FrameSize, "92x120");  // fitted from the portrait file's own size
  // The 120x160 file in the 160x120 frame leaves (160 - 92) / 2 = 34 columns on each side.
  EXPECT_EQ(second.PadLeft, 34);
}

}  // namespace
