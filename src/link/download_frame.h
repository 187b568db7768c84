#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "link/link_fault.h"
#include "sentence/payload.h"

namespace kz417 {

class Clock;
class Uart;
struct SerialPort;

// The frame, once for the whole system: the frame builder and the decoder
// that reads frames back take it from here, with what it carries (the slot
// character and term, the payload) from sentence/payload.h.
//
// A download is ten frames of ten bytes: "$", the slot character, the seven
// payload bytes, then the check byte in frame 1 and the repeat check byte in
// frames 2 to 10. Before each frame a pause of 0.1 s, after each of the
// first nine bytes of a frame one of 0.01 s, none after the check byte.
inline constexpr int downloadFrameLength = 10;
inline constexpr int framesPerDownload = 10;
inline constexpr std::uint8_t frameStart = 0x24;  // "$"
inline constexpr int slotCharacterIndex = 1;
inline constexpr int payloadIndex = 2;  // payload bytes 1 to 7 follow at 2 to 8
inline constexpr int checkByteIndex = downloadFrameLength - 1;
inline constexpr double pauseBeforeFrame = 0.1;
inline constexpr double pauseAfterByte = 0.01;

// The pause the sender owes before the frame's byte at INDEX (0 to 9): the
// frame's own pause before its "$", the pause after the byte before it
// otherwise.
constexpr double pauseBeforeByte(int index) { return index == 0 ? pauseBeforeFrame : pauseAfterByte; }

using DownloadFrame = std::array<std::uint8_t, downloadFrameLength>;

std::int16_t checkByte(const Payload& payload);
std::int16_t repeatCheckByte(std::int16_t check, std::int16_t slotTerm);

// A frame's byte as reports write it: "7E".
std::string hexByte(std::uint8_t byte);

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
// and says why; nothing when every byte was handed to the UART. frameSent,
// if given, hears of each frame once its check byte is handed over, before
// the next frame's pause begins.
std::optional<LinkFault> sendDownloadFrames(Uart& uart, Clock& clock, const SerialPort& port,
                                            std::int16_t slotCharacter, std::int16_t slotTerm,
                                            const Payload& payload,
                                            const std::function<void(int frameNumber)>& frameSent = {});

}  // namespace kz417
