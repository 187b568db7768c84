#pragma once

#include <termios.h>

namespace kz417 {

// The format both ends of a line take on a tty: SPEED, 8 data bits, no
// parity, 1 stop bit, raw (no byte translated, dropped or echoed, no
// signals), no hardware or software flow control, the receiver on and the
// modem's status lines ignored. What the format does not name (such as
// hanging up on close) stays as the device had it. How a read waits (VMIN,
// VTIME) and the modem lines are each end's own.
void setRawLine(termios& settings, speed_t speed);

// Whether the device took that format, read back after tcsetattr, which
// succeeds when any one change took. An input speed of 0 means "the output
// speed".
bool sameRawLine(const termios& taken, const termios& wanted);

}  // namespace kz417
