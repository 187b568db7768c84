#pragma once

#include <cstddef>
#include <string>

namespace kz417::bench {

// kz417-fields over a day's capture of a bus at 4800 baud (480 bytes a
// second, 41 MB) whose every sentence comes from an address not seen
// before, as noise and a bus read at the wrong speed bring them: its peak
// memory, which must not grow with the addresses.
struct FieldFinderMemory {
  std::size_t bytes = 0;      // of sentences read
  std::size_t addresses = 0;  // told apart in them
  long peakKib = 0;           // its peak resident set, VmHWM
  bool ended = false;         // with status 0
};

inline constexpr std::size_t dayOfBusBytes = 480UL * 86400;

FieldFinderMemory measureFieldFinderMemory(const std::string& program, std::size_t bytes = dayOfBusBytes);

}  // namespace kz417::bench
