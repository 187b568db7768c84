#pragma once

#include <array>
#include <cstdint>

namespace kz417 {

// What a definition puts in each download frame besides the frame's own
// bytes, defined once for the frame builder, the decoder that reads frames
// back and the memory location question.

// Memory locations 1 to 10: slot characters "0" to "9", slot terms 24 to 60.
constexpr std::int16_t slotCharacterOf(int slot) { return static_cast<std::int16_t>(slot + 47); }
constexpr std::int16_t slotTermOf(int slot) { return static_cast<std::int16_t>((slot - 1) * 4 + 24); }
constexpr bool isSlotCharacter(int byte) { return byte >= slotCharacterOf(1) && byte <= slotCharacterOf(10); }
constexpr int slotOfCharacter(int byte) { return byte - slotCharacterOf(1) + 1; }

inline constexpr int payloadLength = 7;

// Seven 16-bit values; only their low 8 bits reach the display.
using Payload = std::array<std::int16_t, payloadLength>;
// The seven bytes as they arrive at the display.
using FramePayload = std::array<std::uint8_t, payloadLength>;

}  // namespace kz417
