#pragma once

#include <cstdio>
#include <string>

namespace kz417::testing {

// A sentence with the tests' own checksum: "$", the body, "*" and the XOR of
// the body's bytes in two hex digits.
inline std::string withChecksum(const std::string& body) {
  unsigned sum = 0;
  for (char byte : body) sum ^= static_cast<unsigned char>(byte);
  char hex[3];
  std::snprintf(hex, sizeof hex, "%02X", sum);
  return "$" + body + "*" + hex;
}

}  // namespace kz417::testing
