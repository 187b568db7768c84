#pragma once

#include "platform/termination.h"

namespace kz417 {

// The Linux waits that a terminating signal cuts short (the clock's, the
// key wait's). Looking at the flag and then sleeping would miss a signal
// that comes in between until the sleep ends; these waits also watch a pipe
// that the handler writes to, so a signal that came before the wait, or
// during it, ends it at once.

// Sleeps until CLOCK_MONOTONIC reads DEADLINE (seconds) or later, never
// less. False when a terminating signal ended the sleep, or had come before.
bool sleepUntilUnlessTerminated(double deadline);

enum class InputWait {
  Ready,       // the descriptor can be read, or has hung up
  Elapsed,     // the deadline passed, or another signal came: look again
  Terminated,  // a terminating signal came
};

// Waits until DESCRIPTOR can be read, CLOCK_MONOTONIC reads DEADLINE, or a
// signal comes, whichever is first.
InputWait waitForInputUnlessTerminated(int descriptor, double deadline);

}  // namespace kz417
