#pragma once

#include <functional>
#include <optional>
#include <thread>

namespace kz417 {

// What ends a run from outside, on both platforms (the twins of
// termination.cpp). SIGTERM, SIGHUP and SIGINT, or a closing console window,
// only set a flag: the terminal and the serial device are restored on the
// main line, where every wait looks at the flag (key reads, clock waits,
// device waits) and ends the run. A closed pipe ends nothing: a write to it
// fails, and output that cannot be written never ends a download.
void installTerminationHandlers();

// The signal that asked the run to end, if one did.
std::optional<int> terminationSignal();

// Throws RunEnded with status 128 + signal once a terminating signal came.
void throwIfTerminationRequested();

// For a run with no questions (--send): the keys that break a question off
// end the run instead, with status 130 (Ctrl-C and Ctrl-Break on Windows;
// on Linux SIGINT does so already).
void breakEndsRun();

// Runs WORK on a thread of its own that no stop signal is delivered to:
// they are for the main line, whose waits look for them.
std::thread startThreadBesideTheRun(std::function<void()> work);

}  // namespace kz417
