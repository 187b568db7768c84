/*
 * Writes a temporary capture of generated sentences, lets the given program read it once with its
 * output discarded, and samples the peak memory of that process until it ends. The capture has to
 * be closed before the program starts and is deleted after it has ended. When the capture cannot
 * be created, the result comes back with ended still false.
 */
#include "field_finder_memory.h"

#include "process_usage.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace kz417::bench {

FieldFinderMemory measureFieldFinderMemory(const std::string& program, std::size_t bytes) {
  FieldFinderMemory measured;
  char path[] = "/tmp/kz417-bench-bus-XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) return measured;
  FILE* file = fdopen(fd, "w");
  if (file == nullptr) {
    close(fd);
    unlink(path);
    return measured;
  }
  // Five letters from a fixed sequence, six numbers, the right checksum.
  std::uint32_t seed = 7;
  // The fixed seed makes every run write the same capture. The low eight bits are dropped because
  // in a generator that wraps at a power of two they repeat after short cycles.
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
  };
  // 11,881,376 combinations at one bit each, about 1.4 MiB.
  constexpr std::size_t possibleAddresses = std::size_t{26} * 26 * 26 * 26 * 26;
  std::vector<bool> seen(possibleAddresses, false);
  while (measured.bytes < bytes) {
    std::string body;
    std::size_t address = 0;
    for (int i = 0; i < 5; ++i) {
      const std::uint32_t letter = next() % 26;
      body += static_cast<char>('A' + letter);
      // Reads the letters as a number in base 26: AAAAB is 1 and AAABA is 26.
      address = address * 26 + letter;
    }
    if (!seen[address]) ++measured.addresses;
    seen[address] = true;
    for (int i = 0; i < 6; ++i) body += "," + std::to_string(next() % 1000);
    unsigned check = 0;
    for (char byte : body) check ^= static_cast<unsigned char>(byte);
    char tail[8];
    std::snprintf(tail, sizeof tail, "*%02X\r\n", check);
    const std::string line = "$" + body + tail;
    std::fwrite(line.data(), 1, line.size(), file);
    measured.bytes += line.size();
  }
  std::fclose(file);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  const std::optional<pid_t> spawned = spawnProgram({program, "--once", path}, actions);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned) {
    const pid_t child = *spawned;
    // Its own high-water mark, looked at until it ends: ru_maxrss would
    // count the memory of this process, which the spawned child shares
    // until it runs the program.
    int status = 0;
    while (waitpid(child, &status, WNOHANG) == 0) {
      // The high-water mark only grows, so sampling every 2 ms can miss just the growth since the
      // last look. A failed reading counts as 0 and leaves the maximum alone.
      measured.peakKib = std::max(measured.peakKib, peakResidentKib(child).value_or(0));
      usleep(2000);
    }
    measured.ended = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
  unlink(path);
  return measured;
}

}  // namespace kz417::bench
