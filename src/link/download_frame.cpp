// The download frame, its check bytes, its ten repetitions and its pacing.
#include <cmath>
#include <cstdio>
#include <limits>
#include <stdexcept>
#include <string>

#include "link/clock.h"
#include "link/download_frame.h"
#include "link/serial_port.h"
#include "link/uart.h"

namespace kz417 {

namespace {

std::uint8_t lowByte(std::int16_t value) { return static_cast<std::uint8_t>(static_cast<std::uint16_t>(value) & 0xFF); }

// A value the display would receive wrapped is a fault of whoever built it
// (the questions never accept one): thrown, so no build can send it.
std::uint8_t wholeByte(std::int16_t value, const char* what) {
  if (value < 0 || value > 0xFF)
    throw std::logic_error(std::string(what) + " " + std::to_string(value) + " does not fit in the 8 bits the display receives");
  return static_cast<std::uint8_t>(value);
}

// The moment a pause of this length that starts now ends; never a hair
// sooner, however the sum rounds.
double pauseEnd(double start, double seconds) {
  double end = start + seconds;
  while (end - start < seconds) end = std::nextafter(end, std::numeric_limits<double>::infinity());
  return end;
}

}  // namespace

std::int16_t checkByte(const Payload& payload) {
  std::uint16_t check = 0;
  for (std::int16_t value : payload) check ^= static_cast<std::uint16_t>(value);
  return static_cast<std::int16_t>(check);
}

std::int16_t repeatCheckByte(std::int16_t check, std::int16_t slotTerm) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(check) ^ static_cast<std::uint16_t>(slotTerm));
}

std::string hexByte(std::uint8_t byte) {
  char text[4];
  std::snprintf(text, sizeof text, "%02X", byte);
  return text;
}

DownloadFrame buildDownloadFrame(int frameNumber, std::int16_t slotCharacter, std::int16_t slotTerm,
                                 const Payload& payload) {
  const std::int16_t check = checkByte(payload);
  DownloadFrame frame{};
  frame[0] = frameStart;
  frame[slotCharacterIndex] = wholeByte(slotCharacter, "slot character");
  for (std::size_t i = 0; i < payload.size(); ++i) frame[payloadIndex + i] = wholeByte(payload[i], "payload value");
  // Only the first frame carries the plain check byte; the repeats carry it
  // mixed with the slot, and nothing is escaped.
  frame[checkByteIndex] = lowByte(frameNumber == 1 ? check : repeatCheckByte(check, slotTerm));
  return frame;
}

void waitSeconds(Clock& clock, float seconds) {
  const double start = clock.now();
  clock.waitUntil(pauseEnd(start, static_cast<double>(seconds)));
}

void sendFrameByte(Uart& uart, Clock& clock, const SerialPort& port, std::int16_t value) {
  uart.writeRegister(port.baseAddress, lowByte(value));
  if (uart.fault()) return;
  // Only bit 5 counts. A real UART takes the byte within one character time;
  // a serial device that cannot says so through fault() instead.
  while ((uart.readRegister(port.lineStatusAddress) & transmitHoldingEmpty) == 0) {
    if (uart.fault()) return;
  }
  // The byte's 2.083 ms on the line fall within this pause, which starts
  // once the holding register is seen empty.
  const double taken = clock.now();
  clock.waitUntil(pauseEnd(taken, pauseAfterByte));
}

std::optional<LinkFault> sendDownloadFrames(Uart& uart, Clock& clock, const SerialPort& port,
                                            std::int16_t slotCharacter, std::int16_t slotTerm,
                                            const Payload& payload,
                                            const std::function<void(int frameNumber)>& frameSent) {
  if (auto fault = uart.fault()) return fault;
  for (int frameNumber = 1; frameNumber <= framesPerDownload; ++frameNumber) {
    const DownloadFrame frame = buildDownloadFrame(frameNumber, slotCharacter, slotTerm, payload);
    waitSeconds(clock, static_cast<float>(pauseBeforeFrame));
    for (int i = 0; i < checkByteIndex; ++i) {
      sendFrameByte(uart, clock, port, frame[static_cast<std::size_t>(i)]);
      if (auto fault = uart.fault()) return fault;
    }
    // The check byte goes out with no status read and no pause: the pause
    // before the next frame covers its time on the line.
    uart.writeRegister(port.baseAddress, frame[checkByteIndex]);
    if (auto fault = uart.fault()) return fault;
    if (frameSent) frameSent(frameNumber);
  }
  return std::nullopt;
}

}  // namespace kz417
