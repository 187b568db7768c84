#include "platform/monotonic_clock.h"

#include <sys/prctl.h>

#include <cerrno>
#include <cmath>
#include <ctime>

#include "platform/termination.h"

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
  if (!(deadline > now())) return;
  double whole = 0;
  const double fraction = std::modf(deadline, &whole);
  timespec until{};
  until.tv_sec = static_cast<time_t>(whole);
  // Round the nanoseconds up, so the sleep never ends before the deadline.
  until.tv_nsec = static_cast<long>(std::ceil(fraction * 1e9));
  if (until.tv_nsec >= 1000000000L) {
    until.tv_sec += 1;
    until.tv_nsec -= 1000000000L;
  }
  // A terminating signal interrupts the sleep and ends the run, so a download
  // in progress is cut short and the terminal is still restored.
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) throwIfTerminationRequested();
  // A double holds CLOCK_MONOTONIC to well under a microsecond; make sure.
  while (now() < deadline) {
  }
}

}  // namespace kz417
