/*
 * Changes an open terminal's settings, then reads them back to compare; a step that fails returns
 * its reason as text, and success returns nothing.
 */
#include "platform/linux/receiver_settings.h"

#include <cerrno>
#include <cstring>

#include "platform/linux/tty_line_format.h"

namespace kz417 {
namespace {

std::string reason(const std::string& what, int error) { return what + ": " + std::strerror(error); }

}  // namespace

std::optional<std::string> setUpReceiver(int fd, const std::string& path, speed_t speed, const std::string& wanted) {
  termios settings{};
  if (tcgetattr(fd, &settings) != 0) return reason("Cannot read the settings of " + path, errno);
  setRawLine(settings, speed);
  // With VTIME 0 no timer runs, so a blocking read sleeps until a byte arrives.
  settings.c_cc[VMIN] = 1;
  settings.c_cc[VTIME] = 0;
  if (tcsetattr(fd, TCSANOW, &settings) != 0) return reason("Cannot set up " + path, errno);
  // tcsetattr succeeds when any one change took: read back what holds.
  termios applied{};
  if (tcgetattr(fd, &applied) != 0) return reason("Cannot read the settings of " + path, errno);
  if (!sameRawLine(applied, settings))
    return "Cannot set " + path + " to " + wanted + ": the device keeps other settings";
  // Comes after the comparison, so a device refused above keeps its unread input.
  tcflush(fd, TCIFLUSH);
  return std::nullopt;
}

}  // namespace kz417
