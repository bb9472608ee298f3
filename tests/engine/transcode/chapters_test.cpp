// Chapters of the source reach the output, moved and clipped to the converted section.
#include <fstream>

#include "support/test_paths.h"
#include "transcode_fixture.h"

namespace vmtest {
namespace {

std::string ClipWithChapters() {
  const std::string meta = VM_TEST_WORK_DIR "chapters.ffmeta";
  std::ofstream(meta) << ";FFMETADATA1\n"
                         "[CHAPTER]\nTIMEBASE=1/1000\nSTART=0\nEND=1000\ntitle=One\n"
                         "[CHAPTER]\nTIMEBASE=1/1000\nSTART=1000\nEND=2000\ntitle=Two\n";
  return Generate("chapters.mkv", "-f lavfi -i testsrc=duration=2:size=160x120:rate=25 -i '" + meta +
                                      "' -map_metadata 1 -map_chapters 1 -c:v mpeg4");
}

// "start end title" per chapter, in seconds, as ffprobe reads them.
std::string ChapterList(const std::string& file) {
  std::string out;
  Run("ffprobe -v error -show_entries chapter=start_time,end_time:chapter_tags=title -of csv=p=0 '" + file +
          "'",
      &out);
  return out;
}

TEST_F(TranscodeTest, ChaptersFollowTheConvertedSection) {
  const std::string source = ClipWithChapters();
  ASSERT_EQ(ChapterList(source), "0.000000,1.000000,One\n1.000000,2.000000,Two\n");

  vm::TOutputOptions whole;
  vm::InitOutputOptions(whole);
  whole.FileName = Out("whole.mkv");
  whole.VideoCodec = "mpeg4";
  ASSERT_TRUE(Convert(source, whole).Task(0)->Finished);
  EXPECT_EQ(ChapterList(Out("whole.mkv")), "0.000000,1.000000,One\n1.000000,2.000000,Two\n");

  vm::TOutputOptions part = whole;
  part.FileName = Out("part.mkv");
  part.StartTime = 1'500'000;
  part.Duration = 400'000;
  ASSERT_TRUE(Convert(source, part).Task(0)->Finished);
  EXPECT_EQ(ChapterList(Out("part.mkv")), "0.000000,0.400000,Two\n");  // One ends before the section
}

}  // namespace
}  // namespace vmtest
