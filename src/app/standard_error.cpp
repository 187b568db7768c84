/*
 * Prints messages, fitted by line, on standard error.
 */
#include "app/standard_error.h"

#include <cstdio>
#include <string>

#include "console/message_lines.h"

namespace kz417 {

void tellOnStandardError(std::string_view message) {
  // Passed through %s, percent signs in the message stay literal.
  std::fprintf(stderr, "%s\n", fittedMessage(message).c_str());
  std::fflush(stderr);
}

}  // namespace kz417
