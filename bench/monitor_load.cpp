/*
 * Runs the given monitor on a pseudo-terminal it opens itself and compares its processor time with
 * the wall time, first on a silent line and then while paced downloads are written to it. The
 * monitor's output comes back through a pipe: it names the device to write to and later holds the
 * verdicts that are counted. Whatever fails on the way, a monitor that was started is interrupted
 * and waited for at the end.
 */
#include "monitor_load.h"

#include "process_usage.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace kz417::bench {
namespace {

double now() {
  timespec time{};
  clock_gettime(CLOCK_MONOTONIC, &time);
  return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_nsec) * 1e-9;
}

// Reads the monitor's output until it holds TEXT or the deadline passes.
bool readUntil(int fd, std::string& output, const std::string& text, double deadline) {
  while (output.find(text) == std::string::npos) {
    const double left = deadline - now();
    if (left <= 0) return false;
    pollfd ready{fd, POLLIN, 0};
    // Rounded up by a millisecond, so 0.4 ms left waits for 1 ms instead of spinning with a
    // timeout of 0. A timeout or an interrupted poll goes back to the deadline check.
    if (poll(&ready, 1, static_cast<int>(left * 1000) + 1) <= 0) continue;
    char bytes[512];
    const ssize_t count = read(fd, bytes, sizeof bytes);
    // End of output or an error; what was read so far stays in the caller's string.
    if (count <= 0) return false;
    output.append(bytes, static_cast<std::size_t>(count));
  }
  return true;
}

// The slot 1 INBOD download, each byte drained (2.08 ms at 4800 baud)
// before its pause, as this tool paces a real line.
void sendDownload(int line) {
  // Ten bits on the line for each byte. A frame's first byte so waits 102.08 ms and the others
  // 12.08 ms, which makes about 2.11 s for a download.
  constexpr double drain = 10.0 / 4800;
  auto last = std::chrono::steady_clock::now();
  for (int frame = 1; frame <= 10; ++frame) {
    const unsigned char check = frame == 1 ? 0x7E : 0x66;
    const unsigned char bytes[] = {0x24, 0x30, 0x49, 0x4E, 0x42, 0x4F, 0x44, 0x01, 0x31, check};
    for (std::size_t i = 0; i < sizeof bytes; ++i) {
      std::this_thread::sleep_until(last + std::chrono::duration<double>(drain + (i == 0 ? 0.1 : 0.01)));
      if (write(line, &bytes[i], 1) != 1) return;
      // Taken after the write, so a late wake-up delays the bytes that follow rather than
      // shortening their pauses.
      last = std::chrono::steady_clock::now();
    }
  }
}

}  // namespace

MonitorLoad measureMonitorLoad(const std::string& program, double quietSeconds, int downloads) {
  MonitorLoad load;
  int out[2];
  // Close-on-exec keeps both pipe ends out of the monitor except for the copy made as its standard
  // output, since dup2 does not carry the flag over.
  if (pipe2(out, O_CLOEXEC) != 0) return load;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  const std::optional<pid_t> spawned = spawnProgram({program, "--pty", "--quiet"}, actions);
  posix_spawn_file_actions_destroy(&actions);
  // While this process held the write end open, a monitor that died would never show as end of
  // output.
  close(out[1]);
  if (!spawned) {
    close(out[0]);
    return load;
  }
  const pid_t child = *spawned;
  std::string output;
  int line = -1;
  // Its first line names the pseudo-terminal; the line after it the
  // measured wake-up, once it listens.
  if (readUntil(out[0], output, "as measured.\n", now() + 10)) {
    const std::string listening = "Listening on ";
    const std::size_t from = output.find(listening) + listening.size();
    const std::string device = output.substr(from, output.find('\n', from) - from);
    line = open(device.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  }
  if (line >= 0) {
    // Processor seconds per wall second over whatever the callable does: 0.02 s used in 2 s gives
    // 0.01.
    auto measure = [&](const auto& during) {
      const double wallFrom = now();
      const double processorFrom = processorSeconds(child).value_or(0);
      during();
      const double wall = now() - wallFrom;
      return (processorSeconds(child).value_or(0) - processorFrom) / wall;
    };
    load.quiet = measure([&] { std::this_thread::sleep_for(std::chrono::duration<double>(quietSeconds)); });
    load.receiving = measure([&] {
      for (int download = 0; download < downloads; ++download) {
        sendDownload(line);
        // A download ends when the line has been quiet for the monitor's gap.
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
        ++load.downloads;
      }
    });
    auto count = [&output](const std::string& text) {
      int found = 0;
      for (std::size_t at = output.find(text); at != std::string::npos; at = output.find(text, at + 1)) ++found;
      return found;
    };
    // Output was left in the pipe during the measurement and is collected now, for at most 5 s.
    // Waiting for the byte 4 makes each call read on for its 0.1 s unless that byte turns up.
    const double deadline = now() + 5;
    while (count("  verdict: ") < downloads && now() < deadline) readUntil(out[0], output, "\x04", now() + 0.1);
    load.judged = count("  verdict: good\n") == downloads;
    close(line);
  }
  kill(child, SIGINT);
  int status = 0;
  waitpid(child, &status, 0);
  close(out[0]);
  return load;
}

}  // namespace kz417::bench
