/*
 * Sends ten frames of ten bytes to a terminal, reading the clock in a tight loop through every
 * pause, which keeps a processor busy throughout.
 */
#include "busy_pacer.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>

#include "pseudo_terminal.h"

namespace kz417::bench {
namespace {

void spinUntil(double deadline) {
  while (monotonicSeconds() < deadline) {
  }
}

}  // namespace

int paceBusily(const char* device) {
  const int fd = open(device, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    std::perror(device);
    return 1;
  }
  termios settings{};
  if (tcgetattr(fd, &settings) == 0) {
    cfmakeraw(&settings);
    cfsetospeed(&settings, B4800);
    cfsetispeed(&settings, B4800);
    tcsetattr(fd, TCSANOW, &settings);
  }
  // Slot 3, INBOD, one comma: the frames of the typical run.
  const std::uint8_t payload[7] = {73, 78, 66, 79, 68, 1, 49};
  // The seven values combine to 126. The first frame ends with that; the other nine end with 126 ^
  // 32 = 94, as slot 3 gives (3 - 1) * 4 + 24 = 32.
  std::uint8_t check = 0;
  for (const std::uint8_t value : payload) check ^= value;
  const std::uint8_t slotTerm = (3 - 1) * 4 + 24;
  for (int frame = 1; frame <= 10; ++frame) {
    std::uint8_t bytes[10] = {'$', '2'};
    for (int i = 0; i < 7; ++i) bytes[2 + i] = payload[i];
    bytes[9] = frame == 1 ? check : static_cast<std::uint8_t>(check ^ slotTerm);
    spinUntil(monotonicSeconds() + 0.1);
    for (int i = 0; i < 10; ++i) {
      if (write(fd, &bytes[i], 1) != 1) {
        std::perror(device);
        return 1;
      }
      // The tenth byte has no pause of its own: the 0.1 s before the next frame follows it.
      if (i == 9) break;
      tcdrain(fd);
      spinUntil(monotonicSeconds() + 0.01);
    }
  }
  close(fd);
  return 0;
}

}  // namespace kz417::bench
