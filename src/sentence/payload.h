#pragma once

#include <array>
#include <cstdint>

namespace kz417 {

inline constexpr int payloadLength = 7;

// Seven 16-bit values; only their low 8 bits reach the display.
using Payload = std::array<std::int16_t, payloadLength>;

}  // namespace kz417
