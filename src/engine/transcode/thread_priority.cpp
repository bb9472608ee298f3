#include "engine/transcode/thread_priority.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace vm {
namespace {

// Nice steps from the main thread's value.
int NiceStep(TThreadPriority priority) {
  switch (priority) {
    case tpIdle:
      return 19;
    case tpLowest:
      return 10;
    case tpLower:
      return 5;
    case tpNormal:
      return 0;
    case tpHigher:
      return -5;
    case tpHighest:
      return -10;
    case tpTimeCritical:
      return -15;
  }
  return 0;
}

}  // namespace

void ApplyThreadPriority(TThreadPriority priority) {
  // On Linux the nice value belongs to each thread; the process id names the main thread.
  errno = 0;
  int base = getpriority(PRIO_PROCESS, static_cast<id_t>(getpid()));
  if (base == -1 && errno != 0) base = 0;
  sched_param param{};
  pthread_setschedparam(pthread_self(), priority == tpIdle ? SCHED_IDLE : SCHED_OTHER, &param);
  const id_t self = static_cast<id_t>(gettid());
  const int wanted = std::clamp(base + NiceStep(priority), -20, 19);
  if (setpriority(PRIO_PROCESS, self, wanted) != 0 && wanted < base) setpriority(PRIO_PROCESS, self, base);
}

}  // namespace vm
