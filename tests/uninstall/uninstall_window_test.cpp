/*
 * Checks the uninstaller window. Constructing it checks the list and fills its labels and file
 * list. Showing it starts a one-second timer whose tick runs the removal, after which the window
 * emits Finished and hides. With an unusable list, construction shows the error and the window
 * never starts.
 */
#include "uninstall/uninstall_window.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include "uninstall_fixture.h"

namespace {

using vmtest::UninstallFixture;

TEST_F(UninstallFixture, WindowRemovesAboutASecondAfterShowingAndCloses) {
  Touch(prog + "/vidmoor");
  Touch(prog + "/data/a.png");
  WriteList({"Vidmoor Uninstall", prog + "/vidmoor", prog + "/data/a.png", "<DIR>" + prog + "/data"});
  vm::uninstall::TForm1 form(Setup(), messages);
  ASSERT_TRUE(form.Started());
  EXPECT_EQ(form.windowTitle(), "Vidmoor Uninstall");
  EXPECT_EQ(form.size(), QSize(496, 360));
  EXPECT_EQ(form.Label29->text(), "Uninstall Status");
  EXPECT_TRUE(form.Label29->font().bold());
  EXPECT_EQ(form.Label28->text(), "Please wait while Vidmoor is removed from your computer.");
  EXPECT_EQ(form.Label27->text(), "Uninstall Vidmoor...");
  EXPECT_EQ(form.Button14->text(), "Cancel");
  // Four rows for the list's four lines, the header line included.
  EXPECT_EQ(form.ListBox1->count(), 4);
  EXPECT_FALSE(form.Timer1->isActive()) << "the timer starts when the window shows";
  EXPECT_TRUE(Exists(prog + "/vidmoor"));

  bool finished = false;
  QObject::connect(&form, &vm::uninstall::TForm1::Finished, [&] { finished = true; });
  form.show();
  EXPECT_TRUE(form.Timer1->isActive());
  EXPECT_EQ(form.Timer1->interval(), 1000);
  QDeadlineTimer deadline(20000);
  while (!finished && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  ASSERT_TRUE(finished);
  EXPECT_FALSE(Exists(prog + "/vidmoor"));
  EXPECT_FALSE(Exists(prog + "/data"));
  // Label30 stays on the last file entry; the closing folder line does not replace it.
  EXPECT_EQ(form.Label30->text().toStdString(), prog + "/data/a.png");
  EXPECT_EQ(form.ProgressBar1->minimum(), 1);
  // Three entries after the header give the range 1 to 3.
  EXPECT_EQ(form.ProgressBar1->maximum(), 3);
  EXPECT_EQ(form.ProgressBar1->value(), 3);
  EXPECT_EQ(messages.shown.size(), 1u);
  EXPECT_FALSE(form.isVisible());
}

TEST_F(UninstallFixture, WindowWithAnUnusableListNeverStarts) {
  WriteList({"Vidmoor Uninstall "});
  vm::uninstall::TForm1 form(Setup(), messages);
  EXPECT_FALSE(form.Started());
  EXPECT_EQ(messages.shown, std::vector<std::string>{"Vidmoor Uninstall: Uninstall error!"});
}

}  // namespace
