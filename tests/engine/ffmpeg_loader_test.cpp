/*
 * Checks the loader that binds the media libraries' entry points to the lav:: function pointers.
 * It covers the platform file names, loading and unloading component sets from a folder, and the
 * all-or-nothing rollback when a library file or one of its functions is missing. Component sets
 * are bit masks built from LibBit, so one set can be tested or loaded inside another. The loader
 * is a process-wide singleton, so what one test finds loaded depends on the loads and unloads of
 * the tests before it.
 */
#include "engine/ffmpeg_loader.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/av_entry_points.h"
#include "support/test_paths.h"

namespace fs = std::filesystem;
using namespace vm;

namespace {

// A copy of LibAV/ (as links) without one library, optionally with a replacement.
std::string CopyLibAV(const std::string& name, const std::string& without,
                      const std::string& replacement = "") {
  // The copy is built under a scratch folder picked by name. Each entry links to the canonical
  // path of the real file, so a library that is itself a link still reaches its target.
  const std::string dir = vmtest::ScratchDir(name) + "LibAV";
  fs::create_directories(dir);
  for (const auto& entry : fs::directory_iterator(vmtest::LibAVDir())) {
    const std::string file = entry.path().filename().string();
    // Skipping the one file makes it absent from the copy; when a replacement is given, the file
    // copied in at the end takes its name instead.
    if (file == without) continue;
    fs::create_symlink(fs::canonical(entry.path()), fs::path(dir) / file);
  }
  if (!replacement.empty()) fs::copy_file(replacement, fs::path(dir) / without);
  return dir;
}

}  // namespace

TEST(FFmpegLoader, FileNamesFollowThePlatform) {
  EXPECT_EQ(TFFmpegLoader::LibraryFileName(libAVCodec), "libavcodec.so.59");
  EXPECT_EQ(TFFmpegLoader::LibraryFileName(libAVFormat), "libavformat.so.59");
  EXPECT_EQ(TFFmpegLoader::LibraryFileName(libAVUtil), "libavutil.so.57");
  EXPECT_EQ(TFFmpegLoader::LibraryFileName(libSWScale), "libswscale.so.6");
  EXPECT_EQ(TFFmpegLoader::LibraryFileName(libSWResample), "libswresample.so.4");
  EXPECT_EQ(TFFmpegLoader::LibraryFileName(libAVFilter), "libavfilter.so.8");
  EXPECT_EQ(TFFmpegLoader::LibraryFileName(libCRT), "libc.so.6");
  EXPECT_EQ(TFFmpegLoader::LibraryFileName(libSDL), "libSDL2-2.0.so.0");
  // libAVDevice is in neither the transcoder nor the player mask, so its bit must be clear in
  // both.
  EXPECT_EQ(kTranscoderLibs & LibBit(libAVDevice), 0u);
  EXPECT_EQ(kPlayerLibs & LibBit(libAVDevice), 0u);
}

TEST(FFmpegLoader, LoadsEachComponentSetFromTheProgramFolder) {
  std::string error;
  ASSERT_TRUE(LoadAVLib(kTranscoderLibs, vmtest::LibAVDir(), error)) << error;
  ASSERT_NE(lav::avcodec_open2, nullptr);
  // avcodec_version packs the major number from bit 16 up, so shifting right by 16 compares the
  // loaded library's major number with the headers this test was built against.
  EXPECT_EQ(lav::avcodec_version() >> 16, static_cast<unsigned>(LIBAVCODEC_VERSION_MAJOR));
  EXPECT_EQ(lav::swr_alloc_set_opts2 != nullptr, true);
  EXPECT_FALSE(TFFmpegLoader::Instance().Loaded(libSDL));
  EXPECT_FALSE(TFFmpegLoader::Instance().Loaded(libAVDevice));
  // The probe's set is inside the transcoder's: nothing new to load.
  EXPECT_TRUE(TFFmpegLoader::Instance().Loaded(kProbeLibs));
  // Loading a set that the loaded libraries already cover still reports success.
  EXPECT_TRUE(LoadAVLib(kProbeLibs, vmtest::LibAVDir(), error));
  ASSERT_TRUE(LoadAVLib(kPlayerLibs, vmtest::LibAVDir(), error)) << error;
  EXPECT_NE(lav::SDL_Init, nullptr);
  // Unloading the player set also clears libraries the transcoder load brought in, so
  // avcodec_open2 goes back to null and libAVUtil counts as unloaded.
  TFFmpegLoader::Instance().Unload(kPlayerLibs);
  EXPECT_EQ(lav::avcodec_open2, nullptr);
  EXPECT_FALSE(TFFmpegLoader::Instance().Loaded(libAVUtil));
}

TEST(FFmpegLoader, MissingLibraryLeavesNoneOfTheSetLoaded) {
  const std::string dir = CopyLibAV("no-swscale", "libswscale.so.6");
  std::string error;
  EXPECT_FALSE(LoadAVLib(kTranscoderLibs, dir, error));
  EXPECT_EQ(error.rfind("Load library " + dir + "/libswscale.so.6 error: ", 0), 0u) << error;
  EXPECT_FALSE(TFFmpegLoader::Instance().Loaded(libAVCodec));
  EXPECT_FALSE(TFFmpegLoader::Instance().Loaded(libAVFormat));
  EXPECT_EQ(lav::avcodec_open2, nullptr);
  EXPECT_EQ(lav::av_log, nullptr);
}

TEST(FFmpegLoader, MissingEntryPointNamesFunctionAndFile) {
  // The replacement loads as a library but has no swscale_version, so the failure comes at symbol
  // lookup, and the error names the function and the file as function@file.
  const std::string dir = CopyLibAV("fake-swscale", "libswscale.so.6", VM_FAKE_LIBRARY);
  std::string error;
  EXPECT_FALSE(LoadAVLib(kProbeLibs, dir, error));
  EXPECT_EQ(error.rfind("Load function swscale_version@libswscale.so.6 error: ", 0), 0u) << error;
  // After the failed lookup, no library of the set stays loaded and no pointer stays bound.
  EXPECT_FALSE(TFFmpegLoader::Instance().Loaded(libAVCodec));
  EXPECT_FALSE(TFFmpegLoader::Instance().Loaded(libSWScale));
  EXPECT_EQ(lav::sws_scale, nullptr);
}
