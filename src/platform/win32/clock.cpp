#include "platform/win32/clock.h"

#include <windows.h>

#include <algorithm>
#include <cmath>

#include "platform/termination.h"

#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

namespace kz417 {

namespace {

// A closing window is seen within this long, however long the wait.
constexpr double longestSleep = 0.1;

}  // namespace

PerformanceClock::PerformanceClock() {
  LARGE_INTEGER frequency{};
  QueryPerformanceFrequency(&frequency);
  ticksPerSecond_ = static_cast<double>(frequency.QuadPart);
  // High resolution since Windows 10 1803; an older system gives a timer of
  // the system's resolution, which makes the pauses longer, never shorter.
  timer_ = CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION, TIMER_ALL_ACCESS);
  if (timer_ == nullptr) timer_ = CreateWaitableTimerExW(nullptr, nullptr, 0, TIMER_ALL_ACCESS);
}

PerformanceClock::~PerformanceClock() {
  if (timer_ != nullptr) CloseHandle(timer_);
}

double PerformanceClock::now() {
  LARGE_INTEGER count{};
  QueryPerformanceCounter(&count);
  return static_cast<double>(count.QuadPart) / ticksPerSecond_;
}

void PerformanceClock::sleepFor(double seconds) {
  if (!(seconds > 0)) return;
  if (timer_ == nullptr) {
    Sleep(1);
    return;
  }
  // Relative due times are negative, in 100 ns units.
  LARGE_INTEGER due{};
  due.QuadPart = -static_cast<LONGLONG>(std::ceil(std::min(seconds, longestSleep) * 1e7));
  if (due.QuadPart == 0) due.QuadPart = -1;
  if (SetWaitableTimer(timer_, &due, 0, nullptr, nullptr, FALSE))
    WaitForSingleObject(timer_, INFINITE);
  else
    Sleep(1);
}

void PerformanceClock::waitUntil(double deadline) {
  // The timer counts on the system's interrupt clock, not on the counter, so
  // it may end a hair before the counter reads the deadline: the counter
  // decides, and what is left is slept again. Spinning through the last
  // stretch would cost a tenth of every 10 ms pause.
  for (;;) {
    throwIfTerminationRequested();
    const double left = deadline - now();
    if (!(left > 0)) return;
    sleepFor(left);
  }
}

}  // namespace kz417
