#pragma once
// The end of a run told on the desktop while the program's windows are out of sight.
#include <string>
#include <vector>

namespace vm {

class TForm1;

// After the last task: when no window of the program is active (or the main window is
// minimised or in the tray), one desktop notification with the number of converted and
// failed entries; clicking it brings the main window forward. A run the user stopped says
// nothing. `taskEntryIds`: the entry of each task of the run's first pass.
void NoticeRunEnd(TForm1& form, const std::vector<std::string>& taskEntryIds, bool stopped);

}  // namespace vm
