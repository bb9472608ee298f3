// The two passes of a merge without a window: what the first pass queues (shared settings,
// silence) and how the joining pass groups the temporary files into one task per item.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "common/main_thread.h"
#include "core/jobs/part_file.h"
#include "core/merge/black_picture.h"
#include "core/merge/first_pass.h"
#include "core/merge/join_pass.h"
#include "core/merge/joined_media.h"
#include "core/merge/silent_audio.h"
#include "engine/ffmpeg_loader.h"
#include "engine/transcode/ffmpeg_task.h"
#include "media/av_probe.h"
#include "support/test_paths.h"

namespace {

namespace fs = std::filesystem;
using vm::TMergePartFacts;
using vm::TTree;

// What a run does with each checked output: it takes its final name.
void KeepOutputs(const std::vector<std::string>& names) {
  // MergeTemp ends each item's temporary names with a single-space entry that separates the items,
  // so that entry is skipped.
  for (const std::string& name : names)
    if (name != " ") {
      // Each output is written under its part-file name first; keeping it gives it the final name,
      // and an empty result means it worked.
      EXPECT_EQ(vm::KeepPartFile(vm::PartFileName(name)), "") << name;
    }
}

// The first frame at or after `seconds` as 160x120 grey levels.
std::string GreyFrame(const std::string& file, double seconds) {
  std::string grey;
  // ffmpeg writes the raw frame to standard output, which Run collects: 160x120 pixels of one byte
  // each, so a whole frame is 19200 bytes.
  vmtest::Run("ffmpeg -v error -ss " + std::to_string(seconds) + " -i '" + file +
                  "' -frames:v 1 -s 160x120 -f rawvideo -pix_fmt gray -",
              &grey);
  return grey;
}

double MeanDifference(const std::string& a, const std::string& b) {
  // Frames of different sizes, or an empty one when ffmpeg gave nothing, count as the largest
  // possible difference, 255.
  if (a.size() != b.size() || a.empty()) return 255;
  double sum = 0;
  for (std::size_t i = 0; i < a.size(); ++i)
    sum += std::abs(static_cast<unsigned char>(a[i]) - static_cast<unsigned char>(b[i]));
  return sum / static_cast<double>(a.size());
}

TEST(MergeFirstPass, SettingsLeftToTheSourceComeFromTheFirstFileThatHasThem) {
  TTree item;
  item.Width = 320;
  item.Height = 240;
  item.SampleRate = 48000;
  // sound has mono 22050 Hz sound and no picture, picture has a 29.97 rate and no sound, and both
  // has both.
  TMergePartFacts sound{true, true, false, 22050, 1, 0, 1000000};
  TMergePartFacts picture{true, false, true, 0, 0, 29.97, 1000000};
  TMergePartFacts both{true, true, true, 44100, 2, 25, 1000000};
  const TTree s = vm::FirstPassSettings(item, {sound, picture, both});
  EXPECT_EQ(s.SampleRate, 48000);  // the profile's own stays
  // The item sets no channel count or frame rate, so each comes from the first part that has one:
  // the channels from sound and the rate from picture, not from both.
  EXPECT_EQ(s.Channels, 1);
  EXPECT_DOUBLE_EQ(s.FrameRate, 29.97);

  // A default TMergePartFacts is a part that could not be read: it gets neither silence nor a
  // black picture.
  const TMergePartFacts unreadable{};
  // Only a readable part without sound gets silence, and only when some other part has sound.
  EXPECT_EQ(vm::PartsNeedingSilence({both, picture, unreadable}), (std::vector<bool>{false, true, false}));
  EXPECT_EQ(vm::PartsNeedingSilence({picture, picture}),
            (std::vector<bool>{false, false}));  // no sound at all
  // The same rule for the picture: only a readable part without video gets one, and only when
  // another part has video.
  EXPECT_EQ(vm::PartsNeedingPicture({sound, both, unreadable}), (std::vector<bool>{true, false, false}));
  EXPECT_EQ(vm::PartsNeedingPicture({sound, sound}), (std::vector<bool>{false, false}));  // no video at all
}

TEST(MergeFirstPass, BlackPictureRatesReadAsTheEngineReadsTheProfile) {
  // Rates near 24, 30 and 60 times 1000/1001 take that exact fraction, other rates an exact
  // fraction in lowest terms (12.5 gives 25/2), and 0 falls back to 25/1.
  const std::pair<double, std::pair<int, int>> cases[] = {
      {25, {25, 1}},
      {29.97, {30000, 1001}},
      {30000.0 / 1001, {30000, 1001}},
      {23.976, {24000, 1001}},
      {59.94, {60000, 1001}},
      {12.5, {25, 2}},
      {0, {25, 1}},
  };
  for (const auto& [fps, expected] : cases) {
    const vm::TRateFraction rate = vm::RateFraction(fps);
    EXPECT_EQ(std::make_pair(rate.Num, rate.Den), expected) << fps;
  }
}

TEST(MergeFirstPass, BlackPictureIsAVideoOfTheLength) {
  const std::string dir = vmtest::ScratchDir("merge_black");
  std::string error;
  // Lengths are in microseconds: 1 500 000 is 1.5 s at 29.97 fps, and the length may be off by
  // half a frame.
  ASSERT_TRUE(vm::WriteBlackVideo(dir + "b.y4m", 1500000, 29.97, error)) << error;
  EXPECT_EQ(vmtest::StreamKinds(dir + "b.y4m"), "video");
  EXPECT_NEAR(vmtest::FormatDuration(dir + "b.y4m"), 1.5, 0.5 / 29.97);
  // The stream's rate is the fraction 30000/1001, not 29.97 itself, as RateFraction gives above.
  EXPECT_NEAR(vmtest::FrameRate(dir + "b.y4m"), 30000.0 / 1001, 0.001);
  EXPECT_EQ(vmtest::DecodeErrors(dir + "b.y4m"), "");
  // A missing folder fails, and so does a length of zero.
  EXPECT_FALSE(vm::WriteBlackVideo(dir + "no/such/folder/b.y4m", 1000000, 25, error));
  EXPECT_FALSE(vm::WriteBlackVideo(dir + "c.y4m", 0, 25, error));
}

TEST(MergeFirstPass, SilenceIsAWavOfTheLength) {
  const std::string dir = vmtest::ScratchDir("merge_silence");
  std::string error;
  ASSERT_TRUE(vm::WriteSilentWav(dir + "s.wav", 1500000, 48000, 2, error)) << error;
  // A 44-byte header, then 1.5 s × 48000 = 72000 sample frames of 2 channels × 2 bytes each.
  EXPECT_EQ(fs::file_size(dir + "s.wav"), 44u + 72000u * 4u);
  EXPECT_NEAR(vmtest::FormatDuration(dir + "s.wav"), 1.5, 0.001);
  EXPECT_EQ(vmtest::DecodeErrors(dir + "s.wav"), "");
  EXPECT_FALSE(vm::WriteSilentWav(dir + "no/such/folder/s.wav", 1000000, 48000, 2, error));
  EXPECT_FALSE(vm::WriteSilentWav(dir + "t.wav", 0, 48000, 2, error));
}

class MergePassesTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // MainThread is called in the thread the tests then run in, before the transcoder and probe
    // libraries are loaded from the test's library folder.
    vm::MainThread();
    std::string error;
    ASSERT_TRUE(vm::LoadAVLib(vm::kTranscoderLibs | vm::kProbeLibs, vmtest::LibAVDir(), error)) << error;
  }
  void SetUp() override {
    // Each test gets its own scratch folder named after the test, so no test meets another's
    // outputs.
    dir_ = vmtest::ScratchDir(std::string("merge_passes_") +
                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // The first setting is the output folder the joined files go to, as the expected names below
    // show; it is made here because a join into a missing folder fails, as
    // AJoinOutputThatCannotBeMadeFails shows.
    builder_.Settings = {dir_ + "out", dir_, true, false, false};
    fs::create_directories(dir_ + "out");
  }

  // An item to merge: a 160x120 mono 22050 Hz AVI profile, Ready and marked as merged, with
  // OutputBase as the name its joined file takes.
  static TTree Item(int id, const std::string& name) {
    TTree e;
    e.ID = id;
    e.FilePath = e.OutputBase = e.FileName = name;
    e.IsMerged = true;
    e.ProfileName = "AVI";
    e.State = "Ready";
    e.Extension = ".avi";
    e.Width = 160;
    e.Height = 120;
    e.SampleRate = 22050;
    e.Channels = 1;
    e.Volume = -1;
    return e;
  }
  // A part of an item, by path, whose source size is the item's own 160x120.
  static TTree File(int id, const std::string& path) {
    TTree e;
    e.ID = id;
    e.FilePath = e.FileName = path;
    e.SourceWidth = 160;
    e.SourceHeight = 120;
    return e;
  }

  std::string dir_;
  vm::TTranscoder transcoder_;
  vm::TJobBuilder builder_;
  vm::TJobLists lists_;
  // Warnings are dropped, so the tests check only the return values and LastError.
  struct : vm::TJobMessages {
    void Warning(const std::string&) override {}
  } messages_;
  // queue_ is built from the members above it; C++ builds members in the order they are declared,
  // so those must stay declared before it.
  vm::TJobQueue queue_{transcoder_, builder_, lists_, messages_};
  vm::TAVProbe probe_;
};

TEST_F(MergePassesTest, TwoItemsOfTwoFilesGiveFourTemporaryFilesAndTwoJoinTasks) {
  const std::vector<vmtest::TMergeSample> samples = vmtest::MergeSamples();
  TTree first = Item(10, "Merged Item 1");
  TTree second = Item(20, "Trip");
  second.OutputBase = "Merged Item 2";  // renamed after it was made: joined under its first name
  const TTree a = File(11, samples[0].Path), b = File(12, samples[1].Path);
  const TTree c = File(21, samples[2].Path), d = File(22, samples[0].Path);
  // The first pass queues one conversion task per part into dir_/Merge and records the temporary
  // names and the item IDs in lists_.
  vm::TMergeFirstPass pass(queue_, lists_, probe_, dir_);
  ASSERT_TRUE(pass.Queue(first, {&a, &b}));
  ASSERT_TRUE(pass.Queue(second, {&c, &d}));

  const std::string merge = dir_ + "Merge/";
  // The names count on across both items, _(new), _(new_1), _(new_2), _(new_3), and each item's
  // names end with a single-space entry.
  EXPECT_EQ(lists_.MergeTemp, (std::vector<std::string>{
                                  merge + "Merge_Temp_(new).avi", merge + "Merge_Temp_(new_1).avi", " ",
                                  merge + "Merge_Temp_(new_2).avi", merge + "Merge_Temp_(new_3).avi", " "}));
  // Merge_ID_LIST has one entry per item and TaskEntryIDs one per task, naming the item each task
  // belongs to.
  EXPECT_EQ(lists_.Merge_ID_LIST, (std::vector<std::string>{"10", "20"}));
  EXPECT_EQ(lists_.TaskEntryIDs, (std::vector<std::string>{"10", "10", "20", "20"}));
  // The green part has no sound: it takes its silence as a second input.
  ASSERT_EQ(lists_.MergeFillers.size(), 1u);
  EXPECT_EQ(lists_.MergeFillers[0], merge + "Merge_Silence_(new).wav");
  // Task 1 converts the green part, with the silence as its second input; task 0, red with its own
  // sound, has one input.
  EXPECT_EQ(transcoder_.Task(1)->InputCount(), 2);
  EXPECT_EQ(transcoder_.Task(0)->InputCount(), 1);
  // The silence lasts as long as the part it fills.
  EXPECT_NEAR(vmtest::FormatDuration(lists_.MergeFillers[0]), samples[1].Seconds, 0.05);
  vm::TOutputOptions out;
  transcoder_.GetOutputOptions(0, 0, out);
  EXPECT_EQ(out.FrameRate, "25");  // the profile left it to the source: the first file's rate
  EXPECT_EQ(first.FrameRate, 0);   // the item's own record keeps its setting

  transcoder_.StartTask(0);  // in this thread, until the last task has ended
  transcoder_.ClearTasks();
  // The temporary files must take their final names before the join pass reads them.
  KeepOutputs(lists_.MergeTemp);
  // The join pass looks items up by ID; an unknown ID gives nullptr.
  const auto find = [&](const std::string& id) -> const TTree* {
    return id == "10" ? &first : id == "20" ? &second : nullptr;
  };
  int nextId = 100;
  std::vector<std::string> taskIds;
  vm::TJoinPass join(transcoder_, builder_.Settings);
  // The join pass reads MergeTemp up to each single-space entry and queues one task per item,
  // whose inputs are that item's temporary files: two each here.
  ASSERT_TRUE(join.Queue(lists_.MergeTemp, lists_.Merge_ID_LIST, find, nextId, taskIds)) << join.LastError();
  EXPECT_EQ(taskIds, (std::vector<std::string>{"10", "20"}));
  ASSERT_EQ(transcoder_.TaskCount(), 2);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(transcoder_.Task(i)->InputCount(), 2);
    vm::TOutputOptions o;
    transcoder_.GetOutputOptions(i, 0, o);
    EXPECT_TRUE(o.Join);
    // The temporary files were all converted to the item's profile, so joining only copies the
    // streams and encodes nothing again.
    EXPECT_EQ(o.VideoCodec, "copy");
    EXPECT_EQ(o.AudioCodec, "copy");
    EXPECT_EQ(o.PadTop + o.PadBottom + o.PadLeft + o.PadRight, -4);  // no black bars
  }
  vm::TOutputOptions o1, o2;
  transcoder_.GetOutputOptions(0, 0, o1);
  transcoder_.GetOutputOptions(1, 0, o2);
  // Each joined file goes into the output folder under the item's OutputBase with _(new) and the
  // item's extension, first as a part file; the second item uses Merged Item 2, not Trip.
  EXPECT_EQ(o1.FileName, vm::PartFileName(dir_ + "out/Merged Item 1_(new).avi"));
  EXPECT_EQ(o2.FileName, vm::PartFileName(dir_ + "out/Merged Item 2_(new).avi"));
}

TEST_F(MergePassesTest, AJoinOutputThatCannotBeMadeFails) {
  const std::vector<vmtest::TMergeSample> samples = vmtest::MergeSamples();
  TTree item = Item(10, "Merged Item 1");
  const TTree a = File(11, samples[0].Path), b = File(12, samples[2].Path);
  vm::TMergeFirstPass pass(queue_, lists_, probe_, dir_);
  ASSERT_TRUE(pass.Queue(item, {&a, &b}));
  transcoder_.StartTask(0);
  transcoder_.ClearTasks();
  KeepOutputs(lists_.MergeTemp);
  vm::TJobSettings settings = builder_.Settings;
  // The output folder does not exist, so the join cannot create its file.
  settings.OutputDir = dir_ + "no/such/folder";
  vm::TJoinPass join(transcoder_, settings);
  int nextId = 100;
  std::vector<std::string> taskIds;
  EXPECT_FALSE(join.Queue(
      lists_.MergeTemp, lists_.Merge_ID_LIST, [&](const std::string&) { return &item; }, nextId, taskIds));
  EXPECT_FALSE(join.LastError().empty());
  // A failed join leaves no task queued at all, not just part of them.
  EXPECT_EQ(transcoder_.TaskCount(), 0);
  // The exact error text is fixed here, with the padding of spaces on both sides.
  EXPECT_EQ(vm::MergeErrorText(), "          Merge Error!          ");
}

TEST_F(MergePassesTest, AFileKeepsItsOwnCropAndClipInTheMerge) {
  const std::vector<vmtest::TMergeSample> samples = vmtest::MergeSamples();
  const std::string pattern =
      vmtest::Generate("merge-pattern.mkv", "-f lavfi -i testsrc=size=320x240:rate=25:duration=3 -c:v ffv1");
  const std::string cropped =
      vmtest::Generate("merge-pattern-cropped.mkv",
                       "-f lavfi -i testsrc=size=320x240:rate=25:duration=3 -vf crop=160:120:0:0 -c:v ffv1");
  TTree item = Item(10, "Edited");
  item.Extension = ".mp4";
  // Red with sound, green without, and the pattern cut to its top left quarter from 1 s to 3 s.
  const TTree a = File(11, samples[0].Path);
  TTree b = File(12, samples[1].Path);
  b.EffectOn = true;  // its frames go through the hook as the file's own
  b.Brightness = 30;
  TTree c = File(13, pattern);
  c.SourceWidth = 320;
  c.SourceHeight = 240;
  // These edges keep the top left quarter of the 320x240 pattern, the area of the reference's
  // crop=160:120:0:0.
  c.CropOn = true;
  c.EdgeLeft = c.EdgeTop = 0;
  c.EdgeRight = 160;
  c.EdgeBottom = 120;
  c.ClipOn = true;
  // Clip times are in microseconds: 1 s to 3 s, so this part lasts 2 s in the join.
  c.ClipStart = 1'000'000;
  c.ClipEnd = 3'000'000;
  vm::TMergeFirstPass pass(queue_, lists_, probe_, dir_);
  ASSERT_TRUE(pass.Queue(item, {&a, &b, &c}));
  vm::TOutputOptions plain, effects;
  // Task 0 is the plain red part and task 1 the green one with its effect; their Tags tell which
  // record each task's output belongs to.
  transcoder_.GetOutputOptions(0, 0, plain);
  transcoder_.GetOutputOptions(1, 0, effects);
  EXPECT_EQ(plain.Tag, 10);
  EXPECT_FALSE(plain.CustomHook);
  EXPECT_EQ(effects.Tag, 12);  // the hook finds the file, not the merged item
  EXPECT_TRUE(effects.CustomHook);
  // All three tasks count for the item, whichever Tag their output carries.
  EXPECT_EQ(lists_.TaskEntryIDs, (std::vector<std::string>{"10", "10", "10"}));
  transcoder_.StartTask(0);
  transcoder_.ClearTasks();
  KeepOutputs(lists_.MergeTemp);
  int nextId = 100;
  std::vector<std::string> taskIds;
  vm::TJoinPass join(transcoder_, builder_.Settings);
  ASSERT_TRUE(join.Queue(
      lists_.MergeTemp, lists_.Merge_ID_LIST, [&](const std::string&) { return &item; }, nextId, taskIds));
  // The join task runs the same way, in this thread until it ends.
  transcoder_.StartTask(0);
  transcoder_.ClearTasks();
  // The join writes the item's OutputBase with the item's .mp4 extension into the output folder.
  const std::string joined = dir_ + "out/Edited_(new).mp4";
  KeepOutputs({joined});

  EXPECT_EQ(vmtest::DecodeErrors(joined), "");
  // The pattern's part starts after red (2 s) and green (1.5 s), at 3.5 s, and adds its 2 s clip,
  // so the picture lasts about 5.5 s.
  const double start = samples[0].Seconds + samples[1].Seconds;
  EXPECT_NEAR(vmtest::StreamDuration(joined, "v:0"), start + 2.0, 0.2);
  // One second into the pattern's part: the cropped source one second after its clip start.
  const std::string frame = GreyFrame(joined, start + 1.0);
  // One second into the part is 2 s into the source, its clip start plus one second, so both
  // references are read there.
  const double toCropped = MeanDifference(frame, GreyFrame(cropped, 2.0));
  const double toWhole = MeanDifference(frame, GreyFrame(pattern, 2.0));
  // The frame must be close to the cropped source and clearly further from the whole one, which
  // shows the crop was applied and not only scaled down.
  EXPECT_LT(toCropped, 12) << toWhole;
  EXPECT_GT(toWhole, 2 * toCropped);
}

TEST_F(MergePassesTest, AnEditThatNeedsThePictureStopsASoundMerge) {
  const std::vector<vmtest::TMergeSample> samples = vmtest::MergeSamples();
  TTree item = Item(10, "Sound");
  item.Width = item.Height = 0;  // a sound profile
  item.Extension = ".wav";
  TTree a = File(11, samples[0].Path);
  // A crop needs the picture, which a sound profile does not have, so the first pass refuses the
  // item.
  a.CropOn = true;
  a.EdgeRight = 80;
  a.EdgeBottom = 60;
  const TTree b = File(12, samples[2].Path);
  vm::TMergeFirstPass pass(queue_, lists_, probe_, dir_);
  EXPECT_FALSE(pass.Queue(item, {&a, &b}));
  EXPECT_NE(queue_.LastError().find("cannot be applied"), std::string::npos) << queue_.LastError();
  // The refusal comes before anything is queued.
  EXPECT_EQ(transcoder_.TaskCount(), 0);
}

}  // namespace
