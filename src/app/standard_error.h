#pragma once

#include <string_view>

namespace kz417 {

// A message for the person on standard error, every line within the width
// of a terminal (fittedMessage), its last line ended, flushed at once.
void tellOnStandardError(std::string_view message);

}  // namespace kz417
