#pragma once
// The scheduling priority of the transcoder's worker threads.

namespace vm {

enum TThreadPriority { tpIdle, tpLowest, tpLower, tpNormal, tpHigher, tpHighest, tpTimeCritical };

// Sets the calling thread's priority relative to the program's main thread: idle runs only
// when the processor has nothing else to do, the lower ones get a higher nice value, the
// higher ones a lower one. A raise that the system refuses leaves the thread at normal.
void ApplyThreadPriority(TThreadPriority priority);

}  // namespace vm
