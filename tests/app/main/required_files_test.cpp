/*
 * Tests how startup reports missing component libraries and a missing or unreadable profile
 * catalogue. The library cases build program folders with or without a LibAV folder, or with one
 * that lacks some files. They expect LoadComponentLibraries to fail with exactly one warning in
 * the recording sink, or to succeed silently for the real program folder. The catalogue cases
 * expect LoadProfileCatalogue to fail with one warning unless format.dat is a regular file. When a
 * reader is supplied, its result decides, and a reader that throws counts as failure.
 */
#include "app/main/required_files.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "app_test_support.h"
#include "engine/ffmpeg_loader.h"

namespace {

class RequiredFilesTest : public ::testing::Test {
 protected:
  // Each case starts with nothing loaded, as a fresh program does.
  void SetUp() override { vm::TFFmpegLoader::Instance().Unload(vm::kPlayerLibs); }
};

TEST_F(RequiredFilesTest, ProgramFolderWithoutLibAVSaysSoOnce) {
  const std::string dir = vmtest::MakeProgramFolder("no-libav", false, true);
  vmtest::RecordingSink sink;
  EXPECT_FALSE(vm::LoadComponentLibraries(dir, sink));
  EXPECT_EQ(sink.warnings, std::vector<std::string>{"Can not find required files, please reinstall!"});
  EXPECT_FALSE(vm::TFFmpegLoader::Instance().Loaded(vm::libAVCodec));
}

TEST_F(RequiredFilesTest, LibAVWithoutSdlFailsThePlayerSet) {
  const std::string dir = vmtest::ScratchDir("libav-without-sdl");
  std::filesystem::create_directory(dir + "LibAV");
  // Every library file from the real LibAV folder is linked except those whose name contains SDL,
  // so only the player set lacks a file.
  for (const auto& entry : std::filesystem::directory_iterator(vmtest::LibAVDir())) {
    const std::string name = entry.path().filename().string();
    if (name.find("SDL") == std::string::npos)
      std::filesystem::create_symlink(std::filesystem::read_symlink(entry.path()), dir + "LibAV/" + name);
  }
  vmtest::RecordingSink sink;
  EXPECT_FALSE(vm::LoadComponentLibraries(dir, sink));
  EXPECT_EQ(sink.warnings.size(), 1u);
}

TEST_F(RequiredFilesTest, CompleteLibAVLoadsAllThreeSetsQuietly) {
  vmtest::RecordingSink sink;
  EXPECT_TRUE(vm::LoadComponentLibraries(vmtest::ProgramDir(), sink));
  EXPECT_TRUE(sink.warnings.empty());
  EXPECT_TRUE(vm::TFFmpegLoader::Instance().Loaded(vm::kPlayerLibs | vm::kProbeLibs));
}

TEST(ProfileCatalogueFile, MissingOrUnreadableCatalogueSaysSo) {
  const std::string dir = vmtest::ScratchDir("catalogue");
  struct Case {
    const char* what;
    std::function<void()> make;
    bool ok;
  };
  // The cases share one folder and run in order, each make step building on what the previous one
  // left. That is why the file case first removes the folder the previous case created under the
  // name format.dat.
  const Case cases[] = {
      {"missing", [] {}, false},
      {"a folder", [&] { std::filesystem::create_directory(dir + "format.dat"); }, false},
      {"a file",
       [&] {
         std::filesystem::remove(dir + "format.dat");
         std::ofstream(dir + "format.dat") << "x";
       },
       true},
  };
  for (const Case& c : cases) {
    c.make();
    vmtest::RecordingSink sink;
    // With no reader, a regular file holding just "x" is enough to succeed.
    EXPECT_EQ(vm::LoadProfileCatalogue(dir, nullptr, sink), c.ok) << c.what;
    EXPECT_EQ(sink.warnings.size(), c.ok ? 0u : 1u) << c.what;
  }
}

TEST(ProfileCatalogueFile, CatalogueReaderDecidesWhenGiven) {
  const std::string dir = vmtest::MakeProgramFolder("catalogue-reader", false, true);
  std::string seen;
  vmtest::RecordingSink sink;
  EXPECT_FALSE(vm::LoadProfileCatalogue(
      dir,
      [&](const std::string& path) {
        seen = path;
        return false;
      },
      sink));
  // The reader receives the full path, the folder plus format.dat, and its false result becomes a
  // failure with one warning.
  EXPECT_EQ(seen, dir + "format.dat");
  EXPECT_EQ(sink.warnings.size(), 1u);
  EXPECT_FALSE(vm::LoadProfileCatalogue(
      dir, [](const std::string&) -> bool { throw std::runtime_error("bad line"); }, sink));
  // The sink still holds the first warning, so the thrown exception adds the second rather than
  // being let through.
  EXPECT_EQ(sink.warnings.size(), 2u);
}

}  // namespace
