// The main window's "Crop" command: the crop window for the selected entry from the button,
// Tools "Crop" and the pop-up's "Add Crop", the entry's "Crop" node after OK, and no window
// for a merged item.
#include <gtest/gtest.h>

#include <QAction>
#include <array>

#include "app/main/crop_command.h"
#include "app/main/program.h"
#include "app_test_support.h"
#include "editors/crop/crop_window.h"

namespace {

std::string Clip() {
  return vmtest::Generate("crop-cmd.avi", "-f lavfi -i testsrc=duration=1:size=160x120:rate=25 -c:v mpeg4");
}

class CropCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vmtest::AppForWindows();
    dir = vmtest::MakeProgramFolder(
        "crop-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()), true, true);
    windows = vm::CreateAppWindows({dir, &sink});
    ASSERT_FALSE(windows->Form1->TerminateRequested());
    main = windows->Form1.get();
    main->Tree1->AddFiles({QString::fromStdString(Clip())});
    ASSERT_EQ(main->Tree1->Tree().TopLevelCount(), 1);
    windows->Form_crop->PREVIEW_CHECK->setChecked(false);
  }
  vm::TListNode& Node() { return *main->Tree1->Tree().TopLevel()[0]; }
  // The window's answer: the four edges (left, top, right, bottom), then OK or Cancel.
  void Answer(std::array<int, 4> edges, bool ok) {
    windows->CropCommand->ShowWindow = [this, edges, ok](vm::TForm_crop& w) {
      ++shown;
      w.show();
      w.edit1->setValue(edges[0]);
      w.edit3->setValue(edges[1]);
      w.edit2->setValue(edges[2]);
      w.edit4->setValue(edges[3]);
      (ok ? w.Button_OK : w.Button_Cancel)->click();
      return w.result();
    };
  }
  std::vector<std::string> Lines() {
    std::vector<std::string> lines;
    for (const auto& line : Node().Children().at(0)->Children()) lines.push_back(line->Data.FileName);
    return lines;
  }

  std::string dir;
  vmtest::RecordingSink sink;
  std::unique_ptr<vm::TAppWindows> windows;
  vm::TForm1* main = nullptr;
  int shown = 0;
};

TEST_F(CropCommandTest, OKMarksTheEntryAndListsTheRectangle) {
  EXPECT_TRUE(main->Button_Crop->isEnabled());
  EXPECT_TRUE(main->Action("Crop1")->isEnabled());
  Answer({10, 20, 150, 100}, true);
  main->Button_Crop->click();
  EXPECT_EQ(shown, 1);
  EXPECT_TRUE(Node().Data.CropOn);
  EXPECT_EQ(main->Tree1->CurrentEntry(), &Node().Data);
  ASSERT_EQ(Node().Children().size(), 1u);
  EXPECT_EQ(Node().Children()[0]->Data.FileName, "Crop");
  EXPECT_TRUE(Node().Children()[0]->Checked);
  EXPECT_EQ(Lines(), (std::vector<std::string>{"Left = 10", "Right   = 150", "Top = 20", "Bottom = 100",
                                               "Cropped area size = 140 X 80"}));

  // Again from the pop-up's "Add Crop": the node is replaced, not added.
  main->Tree1->SelectNode(&Node());
  Answer({0, 0, 80, 60}, true);
  emit main->Tree1->AddCropRequested();
  EXPECT_EQ(shown, 2);
  ASSERT_EQ(Node().Children().size(), 1u);
  EXPECT_EQ(Lines().back(), "Cropped area size = 80 X 60");
}

TEST_F(CropCommandTest, CancelAddsNothing) {
  Answer({10, 20, 150, 100}, false);
  main->Action("Crop1")->trigger();
  EXPECT_EQ(shown, 1);
  EXPECT_FALSE(Node().Data.CropOn);
  EXPECT_EQ(Node().Data.EdgeRight, 0);
  EXPECT_TRUE(Node().Children().empty());
}

TEST_F(CropCommandTest, AMergedItemIsNotCropped) {
  Node().Data.IsMerged = true;
  main->Tree1->Repaint();  // the rules see the merged item
  Answer({10, 20, 150, 100}, true);
  EXPECT_FALSE(main->Button_Crop->isEnabled());
  emit main->Tree1->AddCropRequested();
  windows->CropCommand->Button_CropClick();  // even when asked directly
  EXPECT_EQ(shown, 0);
  EXPECT_FALSE(Node().Data.CropOn);
}

}  // namespace
