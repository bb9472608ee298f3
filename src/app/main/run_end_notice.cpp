/*
 * Shows a desktop notification that sums up a finished run when the main window is out of sight;
 * clicking the notification brings the window back.
 */
#include "app/main/run_end_notice.h"

#include <QApplication>
#include <QPointer>

#include "app/main/conversion_run.h"
#include "app/main/main_window.h"
#include "core/run/run_summary.h"
#include "platform/desktop_notice.h"

namespace vm {

void NoticeRunEnd(TForm1& form, const std::vector<std::string>& taskEntryIds, bool stopped) {
  if (stopped || taskEntryIds.empty()) return;
  // A hidden window, a minimised one, or no active window of the application each count as out of
  // sight.
  const bool inSight = form.isVisible() && !form.isMinimized() && QApplication::activeWindow() != nullptr;
  if (inSight) return;
  const std::vector<TListNode*> nodes = form.Tree1->Tree().AllNodes();
  const TRunSummary summary =
      SummariseRun(taskEntryIds, [&nodes](const std::string& id) -> const std::string* {
        for (const TListNode* node : nodes)
          if (node->Level() == 0 && std::to_string(node->Data.ID) == id) return &node->Data.State;
        return nullptr;
      });
  // With QPointer, the click action finds out that the window was destroyed in the meantime and
  // does nothing.
  QPointer<TForm1> window(&form);
  DesktopNotice()->Show(RunSummaryTitle(summary), RunSummaryText(summary), [window] {
    if (!window) return;
    // From the tray the window comes back as "Open Window" brings it.
    if (window->Run() && window->Run()->InTray())
      window->Run()->OpenWindow1Click();
    else
      window->BringToFront();
  });
}

}  // namespace vm
