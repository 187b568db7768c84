#include "platform/linux/tty_line_format.h"

namespace kz417 {

namespace {

// The control flags the format decides; the others stay the device's.
constexpr tcflag_t formatFlags = CSIZE | CSTOPB | PARENB | PARODD | CMSPAR | CRTSCTS | CREAD | CLOCAL;

}  // namespace

void setRawLine(termios& settings, speed_t speed) {
  cfmakeraw(&settings);
  settings.c_iflag = 0;
  settings.c_oflag = 0;
  settings.c_lflag = 0;
  settings.c_cflag = (settings.c_cflag & ~formatFlags) | CS8 | CREAD | CLOCAL;
  cfsetospeed(&settings, speed);
  cfsetispeed(&settings, speed);
}

bool sameRawLine(const termios& taken, const termios& wanted) {
  const speed_t speed = cfgetospeed(&wanted);
  const bool sameSpeed = cfgetospeed(&taken) == speed && (cfgetispeed(&taken) == speed || cfgetispeed(&taken) == B0);
  return sameSpeed && taken.c_iflag == wanted.c_iflag && taken.c_oflag == wanted.c_oflag &&
         taken.c_lflag == wanted.c_lflag && (taken.c_cflag & formatFlags) == (wanted.c_cflag & formatFlags);
}

}  // namespace kz417
