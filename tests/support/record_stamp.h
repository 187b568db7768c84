#pragma once

// How the record stamps an entry, as a regular expression: for the tests
// that read a record back, on Linux and under wine alike.

#include <string>

namespace kz417::testing {

// The local time with its offset, as in 2024-05-01T14:03:59+02:00.
inline const std::string localTimePattern = R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d)";

// An entry's comment line up to its device: "# ", the time, two blanks.
inline const std::string recordStamp = "# " + localTimePattern + "  ";

// The port and its device as an entry names them, "COM2 (/dev/pts/6)", as a
// regular expression (the device holds no other character with a meaning there).
inline std::string recordedPort(int port, const std::string& device) {
  return "COM" + std::to_string(port) + " \\(" + device + "\\)";
}

}  // namespace kz417::testing
