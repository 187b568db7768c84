#pragma once

#include <optional>

namespace kz417 {

// SIGTERM, SIGHUP and SIGINT only set a flag: the terminal and the serial
// device are restored on the main line, where every wait looks at the flag
// (key reads, clock waits, device waits) and ends the run.
void installTerminationHandlers();

// The signal that asked the run to end, if one did.
std::optional<int> terminationSignal();

// Throws RunEnded with status 128 + signal once a terminating signal came.
void throwIfTerminationRequested();

}  // namespace kz417
