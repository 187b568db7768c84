// The COM port device, run under wine. The tests of ComPortDeviceOnALine
// need a port whose far end a native test reads: tests/wine/com_port_test.cpp
// links one to a pseudo-terminal and names it in KZ417_TEST_COM_PORT; run
// without it, they are skipped.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "link/link_fault.h"
#include "platform/win32/clock.h"
#include "platform/win32/serial_device.h"

namespace kz417 {
namespace {

std::string linePort() {
  const char* port = std::getenv("KZ417_TEST_COM_PORT");
  return port != nullptr ? port : "";
}

TEST(ComPortDevice, PortNamesAsCreateFileOpensThem) {
  const std::pair<std::string, std::wstring> cases[] = {
      {"COM3", L"\\\\.\\COM3"},
      {"com3", L"\\\\.\\COM3"},
      {"COM12", L"\\\\.\\COM12"},  // above COM9 only this form reaches it
      {"\\\\.\\COM3", L"\\\\.\\COM3"},
      {"\\\\.\\com12", L"\\\\.\\com12"},
  };
  for (const auto& [name, path] : cases) EXPECT_EQ(comPortPath(name), path) << name;
}

TEST(ComPortDevice, OpenErrorsAsFaultKinds) {
  const std::pair<unsigned long, LinkFaultKind> cases[] = {
      {2, LinkFaultKind::DeviceMissing},   // ERROR_FILE_NOT_FOUND: no such port
      {3, LinkFaultKind::DeviceMissing},   // ERROR_PATH_NOT_FOUND
      {123, LinkFaultKind::DeviceMissing}, // ERROR_INVALID_NAME
      {5, LinkFaultKind::InUse},           // ERROR_ACCESS_DENIED: what Windows answers for a port in use
      {32, LinkFaultKind::InUse},          // ERROR_SHARING_VIOLATION
      {31, LinkFaultKind::CannotOpen},     // ERROR_GEN_FAILURE
      {1167, LinkFaultKind::CannotOpen},   // ERROR_DEVICE_NOT_CONNECTED
  };
  for (const auto& [error, kind] : cases) EXPECT_EQ(comPortOpenFaultKind(error), kind) << error;
}

TEST(ComPortDevice, APortThatIsNotThereIsToldWithWindowsReason) {
  PerformanceClock clock;
  ComPortDevice device(clock);
  const auto fault = device.open("COM77", LineSettings{4800});
  ASSERT_TRUE(fault);
  EXPECT_EQ(fault->kind, LinkFaultKind::DeviceMissing);
  EXPECT_EQ(fault->device, "COM77");
  EXPECT_FALSE(fault->systemReason.empty());
  EXPECT_EQ(fault->systemReason.back() == '.', false) << fault->systemReason;
  EXPECT_EQ(linkFaultText(*fault).rfind("COM77 is not there (" + fault->systemReason + ").", 0), 0U)
      << linkFaultText(*fault);
  EXPECT_FALSE(device.isOpen());
}

TEST(ComPortDevice, NulOpensButIsNoSerialDevice) {
  PerformanceClock clock;
  ComPortDevice device(clock);
  const auto fault = device.open("\\\\.\\NUL", LineSettings{4800});
  ASSERT_TRUE(fault);
  EXPECT_EQ(fault->kind, LinkFaultKind::NotSerialDevice);
  EXPECT_FALSE(device.isOpen());
}

TEST(ComPortDevice, NothingOpenIsNotSetUp) {
  PerformanceClock clock;
  ComPortDevice device(clock);
  for (const auto& fault : {device.writeByte(0x24, clock.now() + 1), device.waitUntilSent(clock.now() + 1),
                            device.setModemLines(false, false)}) {
    ASSERT_TRUE(fault);
    EXPECT_EQ(fault->kind, LinkFaultKind::NotSetUp);
  }
  device.release(clock.now() + 1);  // nothing to do, and no fault
}

class ComPortDeviceOnALine : public ::testing::Test {
 protected:
  void SetUp() override {
    if (linePort().empty()) GTEST_SKIP() << "no COM port with a far end (KZ417_TEST_COM_PORT)";
  }
  PerformanceClock clock;
};

// The far end checks that the bytes 0 to 255 arrived in order and unchanged,
// and the line settings.
TEST_F(ComPortDeviceOnALine, EveryByteGoesOutUnchanged) {
  ComPortDevice device(clock);
  ASSERT_EQ(device.open(linePort(), LineSettings{4800}), std::nullopt);
  ASSERT_TRUE(device.isOpen());
  // A pseudo-terminal has no DTR and RTS (wine: error 50): no fault.
  EXPECT_EQ(device.setModemLines(false, false), std::nullopt);
  EXPECT_EQ(device.setModemLines(true, false), std::nullopt);
  EXPECT_EQ(device.setModemLines(false, false), std::nullopt);
  for (int byte = 0; byte < 256; ++byte) {
    ASSERT_EQ(device.writeByte(static_cast<std::uint8_t>(byte), clock.now() + 1), std::nullopt) << byte;
    ASSERT_EQ(device.waitUntilSent(clock.now() + 1), std::nullopt) << byte;
  }
  device.release(clock.now() + 1);
  EXPECT_FALSE(device.isOpen());
}

TEST_F(ComPortDeviceOnALine, OnlyTheDownloadLineSpeedIsTaken) {
  ComPortDevice device(clock);
  const auto fault = device.open(linePort(), LineSettings{9600});
  ASSERT_TRUE(fault);
  EXPECT_EQ(fault->kind, LinkFaultKind::SettingsRefused);
  EXPECT_EQ(fault->device, linePort());
  EXPECT_FALSE(device.isOpen());
  // Refused, it was let go: the next open takes it.
  EXPECT_EQ(device.open(linePort(), LineSettings{4800}), std::nullopt);
}

// The far end holds the line's output back (tcflow): the byte cannot leave.
TEST_F(ComPortDeviceOnALine, AHeldLineIsToldByTheDeadlineAndLetGoAtOnce) {
  if (std::getenv("KZ417_TEST_LINE_HELD") == nullptr) GTEST_SKIP() << "the line is not held";
  ComPortDevice device(clock);
  ASSERT_EQ(device.open(linePort(), LineSettings{4800}), std::nullopt);
  // Wine's driver waits for the byte to leave within the write itself, as
  // some Windows drivers do; others take it and keep it queued.
  const double start = clock.now();
  auto fault = device.writeByte(0x24, start + 0.3);
  if (!fault) fault = device.waitUntilSent(start + 0.3);
  const double waited = clock.now() - start;
  ASSERT_TRUE(fault);
  EXPECT_EQ(fault->kind, LinkFaultKind::StoppedTakingData);
  EXPECT_GE(waited, 0.3);
  EXPECT_LT(waited, 1.0);
  // What a stalled port holds is discarded once the drain deadline passes.
  const double releasing = clock.now();
  device.release(releasing + 0.05);
  EXPECT_LT(clock.now() - releasing, 0.5);
}

}  // namespace
}  // namespace kz417
