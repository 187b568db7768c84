#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "link/link_fault.h"
#include "sentence/payload.h"

namespace kz417 {

class Clock;
class Uart;
struct SerialPort;

inline constexpr int downloadFrameLength = 10;
inline constexpr int framesPerDownload = 10;
inline constexpr std::uint8_t frameStart = 0x24;  // "$"
inline constexpr double pauseBeforeFrame = 0.1;
inline constexpr double pauseAfterByte = 0.01;

using DownloadFrame = std::array<std::uint8_t, downloadFrameLength>;

std::int16_t checkByte(const Payload& payload);
std::int16_t repeatCheckByte(std::int16_t check, std::int16_t slotTerm);

// Frame 1 to 10 of a download, as it goes on the line. Throws
// std::logic_error for a slot character or payload value outside 0 to 255.
DownloadFrame buildDownloadFrame(int frameNumber, std::int16_t slotCharacter, std::int16_t slotTerm,
                                 const Payload& payload);

// Busy-waits on the clock for at least that long.
void waitSeconds(Clock& clock, float seconds);

// Writes the low 8 bits to the transmit holding register, waits until the
// UART has taken the byte, then pauses 0.01 s from that moment. Gives up the
// wait when the device behind the registers fails.
void sendFrameByte(Uart& uart, Clock& clock, const SerialPort& port, std::int16_t value);

// Sends the ten frames with their pauses. Stops at the first device fault
// and says why; nothing when every byte was handed to the UART.
std::optional<LinkFault> sendDownloadFrames(Uart& uart, Clock& clock, const SerialPort& port,
                                            std::int16_t slotCharacter, std::int16_t slotTerm,
                                            const Payload& payload);

}  // namespace kz417
