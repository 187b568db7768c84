/*
 * Starts programs and reads from /proc what a process has used: processor time and peak memory.
 * Processor time is summed from the scheduler's figures per thread, with the process-wide tick
 * counters as the fallback. Nothing is kept between calls, so the use over an interval is the
 * difference of two readings.
 */
#include "process_usage.h"

#include <dirent.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

extern char** environ;

namespace kz417::bench {

std::optional<pid_t> spawnProgram(std::vector<std::string> arguments, const posix_spawn_file_actions_t& actions) {
  std::vector<char*> argv;
  // The pointers lead into this function's own strings, which outlive the posix_spawn call.
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  pid_t child = -1;
  if (posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ) != 0) return std::nullopt;
  return child;
}

namespace {

std::optional<double> scheduledSeconds(pid_t pid) {
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  DIR* directory = opendir(tasks.c_str());
  if (directory == nullptr) return std::nullopt;
  double total = 0;
  bool any = false;
  while (const dirent* entry = readdir(directory)) {
    if (entry->d_name[0] == '.') continue;
    std::ifstream schedstat(tasks + "/" + entry->d_name + "/schedstat");
    unsigned long long onProcessor = 0;
    // A thread may end after it was listed; its file then cannot be read and it is skipped.
    if (schedstat >> onProcessor) {
      total += static_cast<double>(onProcessor) * 1e-9;
      any = true;
    }
  }
  closedir(directory);
  if (!any) return std::nullopt;
  return total;
}

std::optional<double> tickSeconds(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return std::nullopt;
  // The command name may hold blanks and parentheses: count from the last ')'.
  const auto close = line.rfind(')');
  if (close == std::string::npos) return std::nullopt;
  // Skips the ')' and the blank behind it, so reading starts at field 3.
  std::istringstream fields(line.substr(close + 2));
  std::string field;
  // Fields 3 to 13 come before utime (14) and stime (15).
  for (int i = 3; i <= 13; ++i) fields >> field;
  unsigned long long user = 0;
  unsigned long long system = 0;
  if (!(fields >> user >> system)) return std::nullopt;
  // At 100 ticks a second, 250 user and 50 system ticks give 3.0.
  return static_cast<double>(user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

}  // namespace

std::optional<double> processorSeconds(pid_t pid) {
  if (auto fine = scheduledSeconds(pid)) return fine;
  return tickSeconds(pid);
}

bool processorSecondsAreFine(pid_t pid) { return scheduledSeconds(pid).has_value(); }

std::optional<long> peakResidentKib(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    // stol skips leading blanks and stops at the unit: "VmHWM:  5120 kB" gives 5120.
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  }
  return std::nullopt;
}

}  // namespace kz417::bench
