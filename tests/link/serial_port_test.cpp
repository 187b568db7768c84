/*
 * Checks the register writes programSerialLine makes through a recording UART, and the addresses
 * serialPortFor gives for COM1 and COM2. The parameterized test compares address and value pairs
 * in order, twice on one recorder; another makes the device fail partway through the six writes.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "link/serial_port.h"
#include "support/test_doubles.h"

namespace kz417 {
namespace {

using testing::RecordingUart;

struct SetUpCase {
  int port;
  std::vector<std::pair<std::uint16_t, std::uint8_t>> writes;
};

class SerialLineSetUp : public ::testing::TestWithParam<SetUpCase> {};

TEST_P(SerialLineSetUp, WritesTheSixRegistersInOrderAtEverySetUp) {
  RecordingUart uart;
  const SerialPort port = serialPortFor(GetParam().port);

  // A later pass programs the line again, also for the same port.
  for (int pass = 1; pass <= 2; ++pass) {
    // Without this the second pass would still hold the first pass's writes, and the comparison
    // and the count would both fail.
    uart.clear();
    EXPECT_FALSE(programSerialLine(uart, port).has_value());
    std::vector<std::pair<std::uint16_t, std::uint8_t>> written;
    for (const auto& access : uart.writes()) written.emplace_back(access.address, access.value);
    EXPECT_EQ(written, GetParam().writes) << "pass " << pass;
    EXPECT_EQ(uart.accesses.size(), 6U) << "a register was read";
  }
}

// 0x80 to line control opens the divisor latch, so the next two writes set divisor 0x0018 = 24,
// and 115200 / 24 = 4800 baud. 0x03 closes the latch and leaves 8 data bits, no parity, one stop
// bit.
INSTANTIATE_TEST_SUITE_P(
    Ports, SerialLineSetUp,
    ::testing::Values(
        SetUpCase{1, {{0x3FC, 0x01}, {0x3FB, 0x80}, {0x3F8, 0x18}, {0x3F9, 0x00}, {0x3FB, 0x03}, {0x3FC, 0x00}}},
        SetUpCase{2, {{0x2FC, 0x01}, {0x2FB, 0x80}, {0x2F8, 0x18}, {0x2F9, 0x00}, {0x2FB, 0x03}, {0x2FC, 0x00}}}),
    [](const auto& info) { return "COM" + std::to_string(info.param.port); });

TEST(SerialLineSetUp, ReportsTheDeviceFaultAfterTheSixWrites) {
  RecordingUart uart;
  const LinkFault notSerial{LinkFaultKind::NotSerialDevice, "/dev/null", 1};
  // Four writes go through and the fifth fails; the sixth is tried all the same, and the fault is
  // returned at the end.
  uart.failAfterWrites(4, notSerial);
  const auto fault = programSerialLine(uart, serialPortFor(1));
  EXPECT_EQ(uart.writesTried(), 6U);
  EXPECT_EQ(uart.writes().size(), 4U);
  ASSERT_TRUE(fault.has_value());
  EXPECT_EQ(*fault, notSerial);
}

TEST(SerialPortAddresses, FollowFromTheBaseAddress) {
  const SerialPort com1 = serialPortFor(1);
  EXPECT_EQ(com1.baseAddress, 0x3F8);
  EXPECT_EQ(com1.lineControlAddress, 0x3FB);
  EXPECT_EQ(com1.modemControlAddress, 0x3FC);
  EXPECT_EQ(com1.lineStatusAddress, 0x3FD);
  const SerialPort com2 = serialPortFor(2);
  EXPECT_EQ(com2.portNumber, 2);
  EXPECT_EQ(com2.baseAddress, 0x2F8);
  EXPECT_EQ(com2.lineControlAddress, 0x2FB);
  EXPECT_EQ(com2.modemControlAddress, 0x2FC);
  EXPECT_EQ(com2.lineStatusAddress, 0x2FD);
}

}  // namespace
}  // namespace kz417
