#pragma once

#include <string_view>

namespace kz417 {

// The number at the start of an answer; 0 when there is none.
double answerValue(std::string_view text);

}  // namespace kz417
