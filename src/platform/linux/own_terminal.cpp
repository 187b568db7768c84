#include "platform/linux/own_terminal.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <initializer_list>

namespace kz417 {

bool isOwnTerminal(int fd) {
  struct stat device{};
  if (fstat(fd, &device) != 0) return false;
  if (device.st_rdev == makedev(5, 0)) return true;
  // A terminal answers for its session only to a process it is the
  // controlling terminal of.
  if (tcgetsid(fd) != -1) return true;
  for (int standard : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    struct stat terminal{};
    if (isatty(standard) && fstat(standard, &terminal) == 0 && S_ISCHR(terminal.st_mode) &&
        terminal.st_rdev == device.st_rdev)
      return true;
  }
  return false;
}

}  // namespace kz417
