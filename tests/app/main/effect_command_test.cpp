// The main window's "Effect" command: the overlay check, the effect window for the selected
// entry, and the entry's "Effect" node after OK.
#include <gtest/gtest.h>

#include <QAction>
#include <filesystem>

#include "app/main/effect_command.h"
#include "app/main/program.h"
#include "app_test_support.h"
#include "editors/effect/effect_window.h"

namespace {

std::string Clip() {
  return vmtest::Generate("effect-cmd.avi", "-f lavfi -i testsrc=duration=1:size=160x120:rate=25 -c:v mpeg4");
}

class EffectCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vmtest::AppForWindows();
    dir = vmtest::MakeProgramFolder(
        "effect-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()), true, true);
    windows = vm::CreateAppWindows({dir, &sink});
    ASSERT_FALSE(windows->Form1->TerminateRequested());
    main = windows->Form1.get();
    main->Tree1->AddFiles({QString::fromStdString(Clip())});
    ASSERT_EQ(main->Tree1->Tree().TopLevelCount(), 1);
    main->Workspace().PreviewFile = Clip();  // what the player shows for the selected entry
    windows->Form_effect->PREVIEW_CHECK->setChecked(false);
  }
  vm::TListNode& Node() { return *main->Tree1->Tree().TopLevel()[0]; }
  // The window's answer: set the sliders by tab caption, then OK (or Cancel).
  void Answer(std::vector<std::pair<std::size_t, int>> values, bool ok) {
    windows->EffectCommand->ShowWindow = [this, values, ok](vm::TForm_effect& w) {
      ++shown;
      w.show();
      for (const auto& [index, value] : values) w.Sliders[index]->setValue(value);
      (ok ? w.Button_OK : w.button_cancel)->click();
      return w.result();
    };
  }

  std::string dir;
  vmtest::RecordingSink sink;
  std::unique_ptr<vm::TAppWindows> windows;
  vm::TForm1* main = nullptr;
  int shown = 0;
};

TEST_F(EffectCommandTest, OKAddsTheEffectNodeWithOneLinePerValue) {
  EXPECT_TRUE(main->button_effect->isEnabled());
  EXPECT_TRUE(main->Action("Effects1")->isEnabled());
  Answer({{0, 20}, {8, 5}, {11, -3}}, true);  // Brightness, Old Film, Blue
  main->button_effect->click();
  EXPECT_EQ(shown, 1);
  EXPECT_TRUE(Node().Data.EffectOn);
  EXPECT_EQ(main->Tree1->CurrentEntry(), &Node().Data);
  ASSERT_EQ(Node().Children().size(), 1u);
  const vm::TListNode& effect = *Node().Children()[0];
  EXPECT_EQ(effect.Data.FileName, "Effect");
  EXPECT_TRUE(effect.Checked);
  std::vector<std::string> lines;
  for (const auto& line : effect.Children()) lines.push_back(line->Data.FileName);
  EXPECT_EQ(lines, (std::vector<std::string>{"Brightness = 20", "Old Film = 5", "Blue = -3"}));

  // Again from Tools "Effects": the node is replaced, not added.
  main->Tree1->SelectNode(&Node());
  Answer({{0, 0}, {1, 7}}, true);  // Brightness off, Contrast on
  main->Action("Effects1")->trigger();
  ASSERT_EQ(Node().Children().size(), 1u);
  lines.clear();
  for (const auto& line : Node().Children()[0]->Children()) lines.push_back(line->Data.FileName);
  EXPECT_EQ(lines, (std::vector<std::string>{"Contrast = 7", "Old Film = 5", "Blue = -3"}));
}

TEST_F(EffectCommandTest, CancelAddsNothing) {
  Answer({{0, 20}}, false);
  emit main->Tree1->AddEffectRequested();  // the pop-up's "Add Effect"
  EXPECT_EQ(shown, 1);
  EXPECT_FALSE(Node().Data.EffectOn);
  EXPECT_EQ(Node().Data.Brightness, 0);
  EXPECT_TRUE(Node().Children().empty());
}

TEST_F(EffectCommandTest, AMissingOverlayKeepsTheWindowClosed) {
  std::filesystem::remove(dir + "data");  // the link to the program's data folder
  Answer({{0, 20}}, true);
  main->button_effect->click();
  EXPECT_EQ(shown, 0);
  EXPECT_EQ(sink.warnings, std::vector<std::string>{"Can not find required files, please reinstall!"});
  EXPECT_TRUE(Node().Children().empty());
}

}  // namespace
