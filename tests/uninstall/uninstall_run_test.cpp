/*
 * Runs the uninstaller's run object end to end against the fixture. Each test writes a list whose
 * first line is the header, calls Start(), which reads the list and asks whether to go on, then
 * calls Removal(). The tests check what stays on disk and in the key store, and what was asked,
 * shown, opened and reported to the view. The last test checks how a single list line splits into
 * a kind and a path.
 */
#include "uninstall/uninstall_run.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/single_instance.h"
#include "uninstall/uninstall_list.h"
#include "uninstall_fixture.h"

namespace {

using vm::uninstall::TUninstallRun;
using vmtest::UninstallFixture;
namespace fs = std::filesystem;

// Caption and text as RecordingMessages joins them: "caption: text".
const std::string kDone = "Tip: Vidmoor was successfully removed from your computer.";

TEST_F(UninstallFixture, RemovesListedFilesFoldersDesktopFilesAndKey) {
  Touch(prog + "/vidmoor");
  Touch(prog + "/LibAV/libc.so.6");
  Touch(prog + "/data/a.png");
  Touch(desktop.Entry);
  Touch(desktop.Icon);
  // A link whose target lies outside the program folder; removing the listed link must leave
  // /bin/sh in place.
  fs::create_symlink("/bin/sh", prog + "/LibAV/libx.so");
  WriteList({"Vidmoor Uninstall", desktop.Entry, desktop.Icon, prog + "/vidmoor", prog + "/LibAV/libc.so.6",
             prog + "/LibAV/libx.so", prog + "/data/a.png", prog + "/Uninstall.txt",
             "<DIR>" + prog + "/LibAV", "<DIR>" + prog + "/data", "<DIR>" + prog});
  TUninstallRun run(Setup(), messages, view);
  ASSERT_TRUE(run.Start());
  run.Removal();

  EXPECT_FALSE(Exists(prog));
  EXPECT_FALSE(Exists(desktop.Entry));
  EXPECT_FALSE(Exists(desktop.Icon));
  EXPECT_TRUE(Exists(data)) << "the folder above the program folder stays";
  EXPECT_TRUE(Exists("/bin/sh"));
  EXPECT_FALSE(keys->KeyExists(vm::kUninstallKey));
  EXPECT_FALSE(keys->KeyExists(std::string(vm::kUninstallKey) + "\\Sub"));
  EXPECT_EQ(keys->ReadString("HKEY_CURRENT_USER\\Other", "Name", ""), "kept");
  EXPECT_EQ(messages.asked.size(), 1u);
  EXPECT_EQ(messages.shown, std::vector<std::string>{kDone});
  EXPECT_EQ(shell->opened, std::vector<std::string>{vm::uninstall::kProductPage});
  // Worked range: the list has eleven lines, and without the header that leaves ten entries, so
  // progress runs from 1 to 10 and ends on 10.
  EXPECT_EQ(view.low, 1);
  EXPECT_EQ(view.high, 10);
  EXPECT_EQ(view.positions.back(), 10);
  // The first entry after the header is the desktop entry, and it is the first one the view shows.
  EXPECT_EQ(view.files.front(), desktop.Entry);
}

// Lines that reach outside the program folder are skipped; what they name is still there.
TEST_F(UninstallFixture, LinesOutsideTheProgramFolderAreSkipped) {
  const std::string outside = home + "/keep.txt";
  const std::string outsideDir = home + "/keepdir";
  Touch(outside);
  Touch(outsideDir + "/inner.txt");
  fs::create_symlink(outside, prog + "/link-to-outside");
  fs::create_symlink(outsideDir, prog + "/linked-dir");
  fs::create_directories(prog + "/sub");
  // Covers each way a line can leave the program folder: an absolute path elsewhere, ".." steps, a
  // relative name, links whose targets lie outside, and folder lines for home and the root. Only
  // the sub folder line stays inside.
  WriteList({"Vidmoor Uninstall", outside, prog + "/../keep.txt", prog + "/sub/../../../keep.txt",
             prog + "/link-to-outside", prog + "/linked-dir/inner.txt", "<DIR>" + prog + "/linked-dir",
             "keep.txt", "<DIR>" + home + "/keepdir/..", "<DIR>" + home, "<DIR>/", "<SDIR>" + outsideDir,
             "<DIR>" + prog + "/sub"});
  TUninstallRun run(Setup("UNINSTALL"), messages, view);
  ASSERT_TRUE(run.Start());
  run.Removal();

  EXPECT_TRUE(Exists(outside));
  EXPECT_TRUE(Exists(outsideDir + "/inner.txt"));
  EXPECT_TRUE(Exists(home));
  EXPECT_FALSE(Exists(prog + "/link-to-outside")) << "the link itself goes";
  EXPECT_TRUE(Exists(prog + "/linked-dir")) << "a folder line never removes a link";
  EXPECT_FALSE(Exists(prog + "/sub"));
  EXPECT_EQ(messages.shown, std::vector<std::string>{kDone});
}

// "<SDIR>" removes the folder and its empty parents, up to the program folder and no further.
TEST_F(UninstallFixture, ClimbingStopsAtTheProgramFolder) {
  fs::create_directories(prog + "/A/B/C");
  fs::create_directories(prog + "/A/kept/x");
  fs::create_directories(prog + "/Q/R");
  WriteList({"Vidmoor Uninstall", "<SDIR>" + prog + "/A/B/C", "<SDIR>" + prog + "/Q/R/"});
  TUninstallRun run(Setup(), messages, view);
  ASSERT_TRUE(run.Start());
  run.Removal();

  // Worked climb: C goes, then B is empty and goes, then A still holds kept, so the climb stops
  // there. R goes, Q is then empty and goes, and the program folder stops the climb.
  EXPECT_FALSE(Exists(prog + "/A/B"));
  EXPECT_TRUE(Exists(prog + "/A/kept/x")) << "A is not empty";
  EXPECT_FALSE(Exists(prog + "/Q"));
  EXPECT_TRUE(Exists(prog)) << "not empty yet: A is there";
  // Two climbing lines, and two one-second pauses expected.
  EXPECT_EQ(std::count(view.pauses.begin(), view.pauses.end(), 1000), 2);

  // Once the folder is empty a climb removes it, and stops below its parent (here: empty too).
  fs::remove_all(prog + "/A");
  // The missing folder must be passed over. The list file is removed before the last line, which
  // leaves the program folder empty for its own climbing line.
  WriteList({"Vidmoor Uninstall", "<SDIR>" + prog + "/Uninstall.txt-gone", prog + "/Uninstall.txt",
             "<SDIR>" + prog});
  TUninstallRun again(Setup("other"), messages, view);
  ASSERT_TRUE(again.Start());
  again.Removal();
  EXPECT_FALSE(Exists(prog));
  EXPECT_TRUE(Exists(data));
  EXPECT_TRUE(Exists(home + "/.local"));
}

TEST_F(UninstallFixture, HeaderOnlyRemovesTheKeyAlone) {
  Touch(prog + "/vidmoor");
  // A header ending in "\r\n" is still accepted; a trailing space, tested below, is not.
  WriteList({"Vidmoor Uninstall"}, "\r\n");
  TUninstallRun run(Setup(), messages, view);
  ASSERT_TRUE(run.Start());
  run.Removal();
  EXPECT_FALSE(keys->KeyExists(vm::kUninstallKey));
  EXPECT_TRUE(Exists(prog + "/vidmoor"));
  EXPECT_EQ(messages.shown, std::vector<std::string>{kDone});
}

// Missing, empty or foreign lists: "Uninstall error!" and nothing removed, not even the key.
TEST_F(UninstallFixture, UnusableListsAreRefused) {
  struct Case {
    const char* name;
    std::vector<std::string> lines;
    bool write;
  };
  // The header has to be the exact first line; a blank line before it or a space after it refuses
  // the list like a foreign one.
  const std::vector<Case> cases = {
      {"missing", {}, false},
      {"empty", {}, true},
      {"trailing blank", {"Vidmoor Uninstall ", "FILE"}, true},
      {"foreign", {"Other Uninstall", "FILE"}, true},
      {"blank first", {"", "Vidmoor Uninstall", "FILE"}, true},
  };
  Touch(prog + "/vidmoor");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(prog + "/Uninstall.txt");
    std::vector<std::string> lines = c.lines;
    for (std::string& line : lines)
      if (line == "FILE") line = prog + "/vidmoor";
    if (c.write) WriteList(lines);
    vmtest::RecordingMessages refused;
    TUninstallRun run(Setup("uninstall-now"), refused, view);
    EXPECT_FALSE(run.Start());
    EXPECT_TRUE(run.ErrorFlag());
    EXPECT_TRUE(refused.asked.empty()) << "another file name skips the question";
    EXPECT_EQ(refused.shown, std::vector<std::string>{"Vidmoor Uninstall: Uninstall error!"});
    EXPECT_TRUE(Exists(prog + "/vidmoor"));
    EXPECT_TRUE(keys->KeyExists(vm::kUninstallKey));
  }
}

TEST_F(UninstallFixture, AnsweringNoEndsWithoutTouchingAnything) {
  Touch(prog + "/vidmoor");
  WriteList({"Vidmoor Uninstall", prog + "/vidmoor"});
  messages.answer = false;
  TUninstallRun run(Setup(), messages, view);
  EXPECT_FALSE(run.Start());
  EXPECT_TRUE(run.Declined());
  // Declining ends Start() before anything is removed, with nothing shown afterwards.
  EXPECT_EQ(messages.asked, std::vector<std::string>{"Tip: " + std::string(vm::uninstall::kQuestionText)});
  EXPECT_TRUE(messages.shown.empty());
  EXPECT_TRUE(Exists(prog + "/vidmoor"));
}

TEST_F(UninstallFixture, NothingIsRemovedWhileVidmoorRuns) {
  Touch(prog + "/vidmoor");
  WriteList({"Vidmoor Uninstall", prog + "/vidmoor", "<DIR>" + prog});
  // Takes the single-instance lock the main program would hold, in the same runtime folder the
  // setup's LockFolder names, so the run finds the main program running.
  vm::TSingleInstance vidmoor(vm::kInstanceName, QString::fromStdString(prog + "/vidmoor"),
                              QString::fromStdString(root + "runtime"));
  ASSERT_TRUE(vidmoor.Acquire());
  TUninstallRun run(Setup(), messages, view);
  // Start still succeeds here; the running check takes effect in Removal().
  ASSERT_TRUE(run.Start());
  run.Removal();
  EXPECT_TRUE(run.MainProgramRunning());
  EXPECT_EQ(messages.shown, std::vector<std::string>{"Tip: Vidmoor Runing\xEF\xBC\x8C"
                                                     "Can't Uninstall!"});
  EXPECT_EQ(messages.kinds.front(), vm::uninstall::TMessageKind::Error);
  EXPECT_TRUE(Exists(prog + "/vidmoor"));
  EXPECT_TRUE(keys->KeyExists(vm::kUninstallKey));
  // The product page is opened only after a finished removal, as the first test shows.
  EXPECT_TRUE(shell->opened.empty());
}

TEST(UninstallList, MarkersAndTheirPaths) {
  using vm::uninstall::ParseEntry;
  using vm::uninstall::TEntryKind;
  EXPECT_EQ(ParseEntry("<DIR>/a/b").Kind, TEntryKind::Dir);
  EXPECT_EQ(ParseEntry("<DIR>/a/b").Path, "/a/b");
  EXPECT_EQ(ParseEntry("<SDIR>/a/b").Kind, TEntryKind::ClimbDir);
  EXPECT_EQ(ParseEntry("<SDIR>/a/b").Path, "/a/b");
  EXPECT_EQ(ParseEntry("/a/b").Kind, TEntryKind::File);
  EXPECT_EQ(ParseEntry("/a/b").Path, "/a/b");
  // A marker anywhere counts, and the first characters are dropped all the same.
  EXPECT_EQ(ParseEntry("/abcd/x<DIR>").Kind, TEntryKind::Dir);
  EXPECT_EQ(ParseEntry("/abcd/x<DIR>").Path, "/x<DIR>");
  // A marker alone leaves an empty path.
  EXPECT_EQ(ParseEntry("<DIR>").Path, "");
}

}  // namespace
