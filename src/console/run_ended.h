#pragma once

namespace kz417 {

// Thrown where the run ends deep inside a question ("QUIT", Ctrl-C, the
// dialogue's exit, a terminating signal). Only the top of the program catches
// it, so every destructor on the way restores what it took: the terminal, the
// serial device.
struct RunEnded {
  int exitStatus;
};

}  // namespace kz417
