#pragma once

// Linux only: the Windows tests never include it.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <array>
#include <string>

namespace kz417::testing {

// A new pseudo-terminal standing in for a serial device: MASTER is the far
// end of the line, PATH and SLAVE the device the tool opens and a descriptor
// of it the test keeps; all non-blocking and close-on-exec. When there is
// none, the test fails and MASTER stays -1.
inline void openPseudoTerminalPair(int& master, std::string& path, int& slave) {
  master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  std::array<char, 128> name{};
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0 ||
      ptsname_r(master, name.data(), name.size()) != 0) {
    ADD_FAILURE() << "no pseudo-terminal";
    if (master >= 0) close(master);
    master = -1;
    return;
  }
  path = name.data();
  slave = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
}

}  // namespace kz417::testing
