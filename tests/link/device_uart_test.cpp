// The register model shared by every platform's serial device: which
// register writes become which device calls.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "link/device_uart.h"
#include "link/download_frame.h"
#include "link/serial_port.h"
#include "support/test_doubles.h"

namespace kz417 {
namespace {

using testing::FakeClock;

// Records each call as a line of text, with the deadline as seconds from
// the clock's reading at the call; a call can be made to fail.
class RecordingSerialDevice : public SerialDevice {
 public:
  explicit RecordingSerialDevice(Clock& clock) : clock_(clock) {}

  std::optional<LinkFault> open(const std::string& device, const LineSettings& settings) override {
    return record("open " + device + " " + std::to_string(settings.baud));
  }
  std::optional<LinkFault> setModemLines(bool dtr, bool rts) override {
    return record(std::string("lines") + (dtr ? " DTR" : "") + (rts ? " RTS" : ""));
  }
  std::optional<LinkFault> writeByte(std::uint8_t byte, double deadline) override {
    return record("write " + std::to_string(byte) + " within " + seconds(deadline));
  }
  std::optional<LinkFault> waitUntilSent(double deadline) override {
    return record("sent within " + seconds(deadline));
  }
  void release(double drainDeadline) override { record("release within " + seconds(drainDeadline)); }

  std::vector<std::string> calls;
  // The call that starts with this text fails with this fault.
  std::string failing;
  LinkFault failure{LinkFaultKind::Unplugged, "/dev/ttyUSB0", 0, 5};

 private:
  std::string seconds(double deadline) const {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", deadline - clock_.now());
    return text;
  }
  std::optional<LinkFault> record(std::string call) {
    const bool fails = !failing.empty() && call.rfind(failing, 0) == 0;
    calls.push_back(std::move(call));
    if (fails) return failure;
    return std::nullopt;
  }
  Clock& clock_;
};

using Writes = std::vector<std::pair<std::uint16_t, std::uint8_t>>;
using Calls = std::vector<std::string>;

// The six writes of the line set-up, for COM1.
const Writes setUp1{{0x3FC, 0x01}, {0x3FB, 0x80}, {0x3F8, 0x18}, {0x3F9, 0x00}, {0x3FB, 0x03}, {0x3FC, 0x00}};
const Writes setUp2{{0x2FC, 0x01}, {0x2FB, 0x80}, {0x2F8, 0x18}, {0x2F9, 0x00}, {0x2FB, 0x03}, {0x2FC, 0x00}};

Writes operator+(Writes first, const Writes& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

struct RegisterCase {
  const char* name;
  Writes writes;
  Calls calls;             // what the device was asked, in order
  std::optional<LinkFaultKind> fault = std::nullopt;
};

void PrintTo(const RegisterCase& writes, std::ostream* out) { *out << writes.name; }

class DeviceUartRegisters : public ::testing::TestWithParam<RegisterCase> {};

TEST_P(DeviceUartRegisters, TurnIntoDeviceCalls) {
  FakeClock clock;
  RecordingSerialDevice device(clock);
  {
    DeviceUart uart(device, clock, "/dev/ttyUSB0", "/dev/ttyUSB1");
    for (auto [address, value] : GetParam().writes) uart.writeRegister(address, value);
    EXPECT_EQ(uart.fault() ? std::optional(uart.fault()->kind) : std::nullopt, GetParam().fault);
    device.calls.push_back("end");
  }
  EXPECT_EQ(device.calls, GetParam().calls);
}

INSTANTIATE_TEST_SUITE_P(
    Writes, DeviceUartRegisters,
    ::testing::Values(
        // Closing the divisor latch opens the device with the speed of the
        // divisor and the modem lines the register holds (DTR, from the
        // set-up's first write), then the last write drops DTR.
        RegisterCase{"SetUpOfCom1", setUp1,
                     {"open /dev/ttyUSB0 4800", "lines DTR", "lines", "end", "release within 1.00"}},
        RegisterCase{"SetUpOfCom2", setUp2,
                     {"open /dev/ttyUSB1 4800", "lines DTR", "lines", "end", "release within 1.00"}},
        // A second set-up of the open port raises DTR on it, then opens it afresh.
        RegisterCase{"SetUpRepeated", setUp1 + setUp1,
                     {"open /dev/ttyUSB0 4800", "lines DTR", "lines", "lines DTR", "release within 1.00",
                      "open /dev/ttyUSB0 4800", "lines DTR", "lines", "end", "release within 1.00"}},
        RegisterCase{"OtherPortReleasesTheFirst", setUp1 + setUp2,
                     {"open /dev/ttyUSB0 4800", "lines DTR", "lines", "release within 1.00",
                      "open /dev/ttyUSB1 4800", "lines DTR", "lines", "end", "release within 1.00"}},
        RegisterCase{"HoldingRegisterWriteIsOneByte", setUp1 + Writes{{0x3F8, 0x24}, {0x3F8, 0x00}},
                     {"open /dev/ttyUSB0 4800", "lines DTR", "lines", "write 36 within 1.00", "write 0 within 1.00",
                      "end", "release within 1.00"}},
        RegisterCase{"RtsIsBitOne", setUp1 + Writes{{0x3FC, 0x02}, {0x3FC, 0x03}},
                     {"open /dev/ttyUSB0 4800", "lines DTR", "lines", "lines RTS", "lines DTR RTS", "end",
                      "release within 1.00"}},
        RegisterCase{"DivisorTwelveIs9600Baud",
                     Writes{{0x3FB, 0x80}, {0x3F8, 12}, {0x3F9, 0}, {0x3FB, 0x03}},
                     {"open /dev/ttyUSB0 9600", "lines", "end", "release within 1.00"}},
        // Nothing the device can take: no call at all.
        RegisterCase{"DivisorZeroIsRefused", Writes{{0x3FB, 0x80}, {0x3F8, 0}, {0x3F9, 0}, {0x3FB, 0x03}},
                     {"end"}, LinkFaultKind::SettingsRefused},
        RegisterCase{"DivisorNotAWholeBaudIsRefused", Writes{{0x3FB, 0x80}, {0x3F8, 7}, {0x3F9, 0}, {0x3FB, 0x03}},
                     {"end"}, LinkFaultKind::SettingsRefused},
        RegisterCase{"SevenDataBitsAreRefused", Writes{{0x3FB, 0x80}, {0x3F8, 24}, {0x3F9, 0}, {0x3FB, 0x02}},
                     {"end"}, LinkFaultKind::SettingsRefused},
        RegisterCase{"ParityIsRefused", Writes{{0x3FB, 0x80}, {0x3F8, 24}, {0x3F9, 0}, {0x3FB, 0x1B}},
                     {"end"}, LinkFaultKind::SettingsRefused},
        // A byte before any set-up, or for the port not set up, goes nowhere.
        RegisterCase{"ByteBeforeASetUp", Writes{{0x3F8, 0x24}}, {"end"}, LinkFaultKind::NotSetUp},
        RegisterCase{"ByteForTheOtherPort", setUp1 + Writes{{0x2F8, 0x24}, {0x3F8, 0x24}},
                     {"open /dev/ttyUSB0 4800", "lines DTR", "lines", "release within 0.00", "end"},
                     LinkFaultKind::NotSetUp},
        // Registers nothing writes, and addresses of no port, do nothing.
        RegisterCase{"OtherRegistersAndAddresses",
                     Writes{{0x3F9, 0x0F}, {0x3FA, 0x07}, {0x3FF, 0x55}, {0x3E8, 0x01}, {0x2F0, 0x01}, {0x300, 1}},
                     {"end"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DeviceUart, TheLineStatusWaitsUntilSentWithinTheByteTimeout) {
  FakeClock clock;
  RecordingSerialDevice device(clock);
  DeviceUart uart(device, clock, "/dev/ttyUSB0", "");
  uart.setByteTimeout(0.25);
  for (auto [address, value] : setUp1) uart.writeRegister(address, value);
  device.calls.clear();
  uart.writeRegister(0x3F8, 0x41);
  EXPECT_EQ(uart.readRegister(0x3FD) & 0x20, 0x20);
  // Before a set-up of COM2, its line status reads empty without waiting.
  EXPECT_EQ(uart.readRegister(0x2FD) & 0x20, 0x20);
  EXPECT_EQ(device.calls, (Calls{"write 65 within 0.25", "sent within 0.25"}));
}

TEST(DeviceUart, ADeviceNamedAtEverySetUpIsAskedForAgain) {
  FakeClock clock;
  RecordingSerialDevice device(clock);
  std::string plugged;
  DeviceUart uart(device, clock, [&](int port) { return port == 1 ? plugged : std::string(); });
  for (auto [address, value] : setUp1) uart.writeRegister(address, value);
  ASSERT_TRUE(uart.fault().has_value());
  EXPECT_EQ(uart.fault()->kind, LinkFaultKind::NotNamed);
  EXPECT_EQ(uart.fault()->portNumber, 1);
  plugged = "/dev/ttyUSB3";
  for (auto [address, value] : setUp1) uart.writeRegister(address, value);
  EXPECT_FALSE(uart.fault().has_value());
  EXPECT_EQ(device.calls.front(), "open /dev/ttyUSB3 4800");
}

struct FailureCase {
  const char* name;
  const char* failing;  // the device call that fails
  Calls calls;          // from the first write of the download on
};

void PrintTo(const FailureCase& failure, std::ostream* out) { *out << failure.name; }

class DeviceUartFailure : public ::testing::TestWithParam<FailureCase> {};

// A failed device is let go at once, with nothing drained; nothing more is
// asked of it until the next set-up, which clears the fault.
TEST_P(DeviceUartFailure, ReleasesTheDeviceAtOnceAndAsksNothingMore) {
  FakeClock clock;
  RecordingSerialDevice device(clock);
  DeviceUart uart(device, clock, "/dev/ttyUSB0", "");
  for (auto [address, value] : setUp1) uart.writeRegister(address, value);
  device.calls.clear();
  device.failing = GetParam().failing;

  const auto fault = sendDownloadFrames(uart, clock, serialPortFor(1), 0x30, 24, Payload{1, 2, 3, 4, 5, 6, 7});

  ASSERT_TRUE(fault.has_value());
  EXPECT_EQ(fault->kind, LinkFaultKind::Unplugged);
  EXPECT_EQ(fault->portNumber, 1) << "the port is told with the fault";
  EXPECT_EQ(device.calls, GetParam().calls);
  EXPECT_EQ(uart.openPort(), 0);

  device.failing.clear();
  device.calls.clear();
  for (auto [address, value] : setUp1) uart.writeRegister(address, value);
  EXPECT_FALSE(uart.fault().has_value());
  EXPECT_EQ(device.calls, (Calls{"open /dev/ttyUSB0 4800", "lines DTR", "lines"}));
}

INSTANTIATE_TEST_SUITE_P(
    Calls, DeviceUartFailure,
    ::testing::Values(FailureCase{"Write", "write", {"write 36 within 1.00", "release within 0.00"}},
                      FailureCase{"WaitUntilSent", "sent",
                                  {"write 36 within 1.00", "sent within 1.00", "release within 0.00"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DeviceUart, AStallIsToldWithTheByteTimeout) {
  FakeClock clock;
  RecordingSerialDevice device(clock);
  DeviceUart uart(device, clock, "/dev/ttyUSB0", "");
  uart.setByteTimeout(0.25);
  for (auto [address, value] : setUp1) uart.writeRegister(address, value);
  device.failing = "sent";
  device.failure = LinkFault{LinkFaultKind::StoppedTakingData, "/dev/ttyUSB0"};
  uart.writeRegister(0x3F8, 0x24);
  uart.readRegister(0x3FD);
  ASSERT_TRUE(uart.fault().has_value());
  EXPECT_EQ(uart.fault()->stalledSeconds, 0.25);
}

TEST(DeviceUart, AFailedOpenLeavesNothingOpenAndNothingToRelease) {
  FakeClock clock;
  RecordingSerialDevice device(clock);
  device.failing = "open";
  device.failure = LinkFault{LinkFaultKind::InUse, "/dev/ttyUSB0"};
  {
    DeviceUart uart(device, clock, "/dev/ttyUSB0", "");
    for (auto [address, value] : setUp1) uart.writeRegister(address, value);
    ASSERT_TRUE(uart.fault().has_value());
    EXPECT_EQ(uart.fault()->kind, LinkFaultKind::InUse);
    EXPECT_EQ(uart.fault()->portNumber, 1);
    uart.writeRegister(0x3F8, 0x24);
  }
  EXPECT_EQ(device.calls, (Calls{"open /dev/ttyUSB0 4800"}));
}

}  // namespace
}  // namespace kz417
