#include "platform/linux/clock.h"

#include <sys/prctl.h>

#include <ctime>

#include "platform/linux/termination.h"

namespace kz417 {

double MonotonicClock::now() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

void MonotonicClock::waitUntil(double deadline) {
  throwIfTerminationRequested();
  // The kernel may end a sleep up to the thread's timer slack late (50 us by
  // default) to group wake-ups; a download has 100 pauses, so that slack
  // alone would add 5 ms to it. One nanosecond asks for the deadline itself;
  // the slack belongs to the thread, so each waiting thread sets its own.
  thread_local const bool exactWakeUps = prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL) == 0;
  (void)exactWakeUps;
  // A terminating signal cuts the sleep short and ends the run, so a
  // download in progress stops at once and the terminal is still restored.
  if (!sleepUntilUnlessTerminated(deadline)) throwIfTerminationRequested();
}

}  // namespace kz417
