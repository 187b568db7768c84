#pragma once

namespace kz417 {

// Whether the open terminal device FD is the one the operator is looking
// at: /dev/tty and the controlling terminal behind it, or the device behind
// standard input, output or error. Its settings and bytes are the screen's
// and the keyboard's, never a serial line's.
bool isOwnTerminal(int fd);

}  // namespace kz417
