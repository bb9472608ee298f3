// vidmoor-cli from a read-only program folder, as a system package installs it: settings
// come from the user's config folder and outputs go to the user's Videos folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "cli/cli_samples.h"
#include "support/test_paths.h"

namespace {

namespace fs = std::filesystem;

TEST(CliInstalled, ConvertsFromAReadOnlyProgramFolder) {
  const std::string scratch = vmtest::ScratchDir("cli-installed");
  const std::string program = scratch + "lib/vidmoor/";
  fs::create_directories(program);
  for (const char* part : {"vidmoor-cli", "LibAV", "format.dat"})
    fs::copy(vmtest::ProgramDir() + part, program + part,
             fs::copy_options::recursive | fs::copy_options::copy_symlinks);
  ASSERT_EQ(vmtest::Run("chmod -R a-w '" + program + "'"), 0);
  // The user's own Setup.ini names the output folder.
  fs::create_directories(scratch + "config/vidmoor");
  std::ofstream(scratch + "config/vidmoor/Setup.ini") << "[Setup]\nOutputDir=" << scratch << "chosen\n";
  const std::string source = vmtest::CliClip();

  const std::string env = "HOME='" + scratch + "home' XDG_CONFIG_HOME='" + scratch +
                          "config' XDG_VIDEOS_DIR='" + scratch + "videos' ";
  std::string out;
  const int status = vmtest::Run(env + "'" + program + "vidmoor-cli' convert -q -p 0 '" + source + "'", &out);
  ASSERT_EQ(vmtest::Run("chmod -R u+w '" + program + "'"), 0);  // the scratch folder can go again
  ASSERT_EQ(status, 0) << out;
  EXPECT_EQ(out, scratch + "chosen/cli-clip_(new).mp4\n");
  EXPECT_TRUE(fs::exists(scratch + "chosen/cli-clip_(new).mp4"));
  for (const auto& entry : fs::recursive_directory_iterator(program))  // nothing new in the program folder
    EXPECT_TRUE(entry.path().filename() == "vidmoor-cli" || entry.path().filename() == "format.dat" ||
                entry.path().parent_path().filename() == "LibAV" || entry.path().filename() == "LibAV")
        << entry.path();
}

}  // namespace
