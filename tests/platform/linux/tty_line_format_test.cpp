// The tty format both ends of the line take, and what counts as taken.
#include <gtest/gtest.h>

#include <functional>

#include "platform/linux/tty_line_format.h"

namespace kz417 {
namespace {

// A device as it might be found: canonical, echoing, 9600 7E2 with flow
// control and hang-up on close.
termios foundSettings() {
  termios found{};
  // These flags are set so that setRawLine has something to clear; from an all-zero start the
  // checks for zero would prove nothing.
  found.c_iflag = ICRNL | IXON | IXOFF | ISTRIP;
  found.c_oflag = OPOST | ONLCR;
  found.c_lflag = ICANON | ECHO | ISIG | IEXTEN;
  found.c_cflag = CS7 | PARENB | CSTOPB | CRTSCTS | HUPCL;
  // Linux keeps the speed in bits of c_cflag too, so the speeds come after the plain assignment
  // above, which would wipe them.
  cfsetospeed(&found, B9600);
  cfsetispeed(&found, B9600);
  return found;
}

TEST(TtyLineFormat, IsRaw8N1WithoutFlowControlAndKeepsTheRest) {
  termios settings = foundSettings();
  setRawLine(settings, B4800);
  EXPECT_EQ(settings.c_iflag, 0u);
  EXPECT_EQ(settings.c_oflag, 0u);
  EXPECT_EQ(settings.c_lflag, 0u);
  // The mask covers size, parity, stop bits and hardware flow control, so equality with CS8 alone
  // settles all four at once.
  EXPECT_EQ(settings.c_cflag & (CSIZE | PARENB | CSTOPB | CRTSCTS), static_cast<tcflag_t>(CS8));
  EXPECT_EQ(settings.c_cflag & (CREAD | CLOCAL), static_cast<tcflag_t>(CREAD | CLOCAL));
  // Still set from foundSettings: the format is edited into the settings, not written over them.
  EXPECT_NE(settings.c_cflag & HUPCL, 0u);
  EXPECT_EQ(cfgetospeed(&settings), static_cast<speed_t>(B4800));
  EXPECT_EQ(cfgetispeed(&settings), static_cast<speed_t>(B4800));
}

// tcsetattr reports success if it could make any of the changes, so the settings have to be
// compared. Each row alters a copy of the wanted settings as a device might have left them.
TEST(TtyLineFormat, WhatADeviceQuietlyKeptIsNotTaken) {
  const struct {
    const char* kept;
    std::function<void(termios&)> change;
    bool taken;
  } cases[] = {
      {"nothing", [](termios&) {}, true},
      {"hang-up on close, not the format's", [](termios& t) { t.c_cflag &= ~HUPCL; }, true},
      {"the old output speed", [](termios& t) { cfsetospeed(&t, B9600); }, false},
      {"another input speed", [](termios& t) { cfsetispeed(&t, B9600); }, false},
      {"parity", [](termios& t) { t.c_cflag |= PARENB; }, false},
      {"7 data bits", [](termios& t) { t.c_cflag = (t.c_cflag & ~CSIZE) | CS7; }, false},
      {"2 stop bits", [](termios& t) { t.c_cflag |= CSTOPB; }, false},
      {"hardware flow control", [](termios& t) { t.c_cflag |= CRTSCTS; }, false},
      {"software flow control", [](termios& t) { t.c_iflag |= IXON; }, false},
      {"a translated output byte", [](termios& t) { t.c_oflag |= OPOST | ONLCR; }, false},
      {"echo", [](termios& t) { t.c_lflag |= ECHO; }, false},
      {"the receiver off", [](termios& t) { t.c_cflag &= ~CREAD; }, false},
  };
  // HUPCL survives setRawLine, so the row that clears it makes a real difference, which
  // sameRawLine must overlook.
  termios wanted = foundSettings();
  setRawLine(wanted, B4800);
  for (const auto& c : cases) {
    // A fresh copy for each row keeps one change from spilling into the next.
    termios taken = wanted;
    c.change(taken);
    EXPECT_EQ(sameRawLine(taken, wanted), c.taken) << c.kept;
  }
}

}  // namespace
}  // namespace kz417
