#pragma once

#include <spawn.h>
#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace kz417::bench {

// Seconds the process has run on a processor, user and system time of all
// its threads. Taken from the scheduler's nanosecond account where the
// kernel keeps one, else from utime + stime in clock ticks.
std::optional<double> processorSeconds(pid_t pid);
// Whether processorSeconds() has nanosecond resolution on this machine.
bool processorSecondsAreFine(pid_t pid);

// ARGUMENTS (the program's path first) started with ACTIONS on its
// descriptors; nothing where it could not be.
std::optional<pid_t> spawnProgram(std::vector<std::string> arguments, const posix_spawn_file_actions_t& actions);

// Peak resident set (VmHWM) in KiB.
std::optional<long> peakResidentKib(pid_t pid);

}  // namespace kz417::bench
