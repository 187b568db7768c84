/*
 * Builds a throwaway tree that imitates the device and sysfs directories, runs findSerialPorts
 * over it and compares the text serialPortListing makes of the result. The fixture sets the tree
 * up afresh for each test and removes it afterwards, so a test may change or delete parts of it.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/serial_ports.h"

namespace kz417 {
namespace {

// A /dev and /sys of its own: by-id links, ports with and without a UART,
// and names that only look like serial devices.
class SerialPortsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/kz417-ports-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    dev_ = root_ + "/dev";
    sys_ = root_ + "/sys";
    namespace fs = std::filesystem;
    fs::create_directories(dev_ + "/serial/by-id");
    // Plain files stand in for devices. The last four names must not be listed: they have no port
    // number or a different prefix.
    for (const char* name : {"ttyS0", "ttyS1", "ttyS10", "ttyS2", "ttyUSB0", "ttyUSB1", "ttyACM0", "tty0", "ttySAC0",
                             "ttyUSB", "ttyprintk"}) {
      std::ofstream(dev_ + "/" + name).put('\0');
    }
    // Type 0 means no UART, so ttyS1 and ttyS2 stay out of the listing. The USB and ACM ports get
    // no type file and are listed all the same.
    writeUartType("ttyS0", 4);
    writeUartType("ttyS1", 0);
    writeUartType("ttyS2", 0);
    writeUartType("ttyS10", 4);
    fs::create_symlink("../../ttyUSB1", dev_ + "/serial/by-id/usb-Example_Serial_B2-if00-port0");
    fs::create_symlink("../../ttyACM0", dev_ + "/serial/by-id/usb-Example_Modem_A1-if00");
    fs::create_symlink("../../ttyUSB9", dev_ + "/serial/by-id/usb-Gone_C3-if00-port0");
  }
  void TearDown() override { std::filesystem::remove_all(root_); }
  void writeUartType(const std::string& name, int type) {
    std::filesystem::create_directories(sys_ + "/class/tty/" + name);
    std::ofstream(sys_ + "/class/tty/" + name + "/type") << type << "\n";
  }

  std::string root_, dev_, sys_;
};

TEST_F(SerialPortsTest, ListsByIdNamesThenPortsWithAUart) {
  std::vector<SerialPortEntry> ports = findSerialPorts(dev_, sys_);
  // Order is by text, so ttyS10 would come before ttyS2. A port with a by-id link appears twice,
  // under the link and under its own name.
  std::string expected = dev_ + "/serial/by-id/usb-Example_Modem_A1-if00 -> " + dev_ + "/ttyACM0\n" +
                         dev_ + "/serial/by-id/usb-Example_Serial_B2-if00-port0 -> " + dev_ + "/ttyUSB1\n" +
                         dev_ + "/serial/by-id/usb-Gone_C3-if00-port0 -> (nothing: a broken link)\n" +
                         dev_ + "/ttyACM0\n" + dev_ + "/ttyS0\n" + dev_ + "/ttyS10\n" + dev_ + "/ttyUSB0\n" +
                         dev_ + "/ttyUSB1\n";
  EXPECT_EQ(serialPortListing(ports), expected);
  EXPECT_EQ(ports.size(), 8u);
}

TEST_F(SerialPortsTest, ADeviceTheUserMayNotOpenSaysWhy) {
  if (geteuid() == 0) GTEST_SKIP() << "root may open every device";
  std::filesystem::permissions(dev_ + "/ttyUSB1", std::filesystem::perms::none);
  const std::string listing = serialPortListing(findSerialPorts(dev_, sys_));
  const std::string note = "  (not allowed: the user must be in the dialout group)\n";
  EXPECT_NE(listing.find("/ttyUSB1" + note), std::string::npos) << listing;
  // The note must also follow the link, because opening the link opens the same device.
  EXPECT_NE(listing.find("-port0 -> " + dev_ + "/ttyUSB1" + note), std::string::npos) << listing;
  EXPECT_EQ(listing.find("/ttyUSB0  ("), std::string::npos) << listing;
}

TEST_F(SerialPortsTest, NoDevicesIsSaidSo) {
  std::filesystem::remove_all(dev_);
  EXPECT_EQ(serialPortListing(findSerialPorts(dev_, sys_)), "No serial devices found.\n");
}

}  // namespace
}  // namespace kz417
