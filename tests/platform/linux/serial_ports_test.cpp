#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "platform/linux/serial_ports.h"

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
    for (const char* name : {"ttyS0", "ttyS1", "ttyS10", "ttyS2", "ttyUSB0", "ttyUSB1", "ttyACM0", "tty0", "ttySAC0",
                             "ttyUSB", "ttyprintk"}) {
      std::ofstream(dev_ + "/" + name).put('\0');
    }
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
  // Open to no group: only the superuser may open it.
  const std::string note = "  (not allowed: only the superuser may open it)\n";
  EXPECT_NE(listing.find("/ttyUSB1" + note), std::string::npos) << listing;
  EXPECT_NE(listing.find("-port0 -> " + dev_ + "/ttyUSB1" + note), std::string::npos) << listing;
  EXPECT_EQ(listing.find("/ttyUSB0  ("), std::string::npos) << listing;
}

TEST_F(SerialPortsTest, NoDevicesIsSaidSo) {
  std::filesystem::remove_all(dev_);
  EXPECT_EQ(serialPortListing(findSerialPorts(dev_, sys_)), "No serial devices found.\n");
}

// The devices COM1 and COM2 lead to without --com1 and --com2, on machines
// laid out as a /dev and /sys tree of their own.
struct Machine {
  const char* name;
  std::vector<std::pair<std::string, int>> ttyS;  // a ttyS node and its UART type (0: no controller)
  std::vector<std::string> ttys;                  // ttyUSB and ttyACM nodes
  std::vector<std::pair<std::string, std::string>> byId;  // a by-id name and the tty it leads to
  std::array<std::string, 2> expected;  // under the tree's dev, "" for none
  std::string taken = "";  // under the tree's dev: the device the other port is named for
};

class DefaultPortDevices : public ::testing::TestWithParam<Machine> {};

TEST_P(DefaultPortDevices, LeadToTheSerialDevicesThatAreThere) {
  namespace fs = std::filesystem;
  char pattern[] = "/tmp/kz417-ports-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string root = pattern;
  const std::string dev = root + "/dev";
  const std::string sys = root + "/sys";
  fs::create_directories(dev);
  for (const auto& [name, type] : GetParam().ttyS) {
    std::ofstream(dev + "/" + name).put('\0');
    fs::create_directories(sys + "/class/tty/" + name);
    std::ofstream(sys + "/class/tty/" + name + "/type") << type << "\n";
  }
  for (const std::string& name : GetParam().ttys) std::ofstream(dev + "/" + name).put('\0');
  for (const auto& [name, target] : GetParam().byId) {
    fs::create_directories(dev + "/serial/by-id");
    fs::create_symlink("../../" + target, dev + "/serial/by-id/" + name);
  }

  std::array<std::string, 2> expected = GetParam().expected;
  for (std::string& device : expected)
    if (!device.empty()) device = dev + "/" + device;
  const std::string taken = GetParam().taken.empty() ? "" : dev + "/" + GetParam().taken;
  EXPECT_EQ(defaultPortDevices(dev, sys, taken), expected);
  fs::remove_all(root);
}

const std::vector<std::pair<std::string, int>> realPorts{{"ttyS0", 4}, {"ttyS1", 4}, {"ttyS2", 0}, {"ttyS3", 0}};
const std::vector<std::pair<std::string, int>> placeholders{{"ttyS0", 0}, {"ttyS1", 0}, {"ttyS2", 0}, {"ttyS3", 0}};
const std::vector<std::pair<std::string, std::string>> twoByIdNames{
    {"usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0", "ttyUSB1"},
    {"usb-Prolific_Technology_Inc._USB-Serial_Controller-if00-port0", "ttyUSB0"}};

INSTANTIATE_TEST_SUITE_P(
    Machines, DefaultPortDevices,
    ::testing::Values(
        // A desktop PC with two real ports keeps them, adapters or not.
        Machine{"RealController", realPorts, {"ttyUSB0"}, {}, {"ttyS0", "ttyS1"}},
        Machine{"PlaceholdersAndNoAdapter", placeholders, {}, {}, {"", ""}},
        Machine{"PlaceholdersAndOneAdapter", placeholders, {"ttyUSB0"},
                {{"usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0", "ttyUSB0"}},
                {"serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0", ""}},
        // In the order --list-ports shows them: by-id names first, by name.
        Machine{"PlaceholdersAndTwoAdapters", placeholders, {"ttyUSB0", "ttyUSB1"}, twoByIdNames,
                {"serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0",
                 "serial/by-id/usb-Prolific_Technology_Inc._USB-Serial_Controller-if00-port0"}},
        // An adapter without a by-id name comes after those with one, once.
        Machine{"AdaptersWithAndWithoutByIdNames", placeholders, {"ttyUSB0", "ttyACM0"},
                {{"usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0", "ttyUSB0"}},
                {"serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0", "ttyACM0"}},
        Machine{"NoTtySNodesAtAll", {}, {"ttyACM0"}, {}, {"ttyACM0", ""}},
        // One real port: COM1 keeps it, COM2 is the first adapter.
        Machine{"RealCom1AndAnAdapter", {{"ttyS0", 4}, {"ttyS1", 0}}, {"ttyUSB0"}, {}, {"ttyS0", "ttyUSB0"}},
        Machine{"ABrokenByIdLinkIsNoAdapter", placeholders, {"ttyUSB1"}, {{"usb-Gone_C3-if00-port0", "ttyUSB9"}},
                {"ttyUSB1", ""}},
        // The device the other port is named for is no default, under any
        // of its names (--com1 ttyS1; --com2 ttyUSB0 behind its by-id name).
        Machine{"ANamedTtySIsNotTheOtherPortsDefault", realPorts, {"ttyUSB0"}, {}, {"ttyS0", "ttyUSB0"}, "ttyS1"},
        Machine{"ANamedAdapterIsNotTheOtherPortsDefault", placeholders, {"ttyUSB0", "ttyUSB1"}, twoByIdNames,
                {"serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0", ""}, "ttyUSB0"},
        Machine{"ANamedByIdNameIsNotTheOtherPortsDefault", placeholders, {"ttyUSB0"},
                {{"usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0", "ttyUSB0"}}, {"", ""},
                "serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SerialPortsTest, AnAdapterPluggedInLaterIsFoundAtTheNextLookAndShownByItsTty) {
  namespace fs = std::filesystem;
  fs::remove_all(dev_);
  fs::create_directories(dev_);
  for (const char* name : {"ttyS0", "ttyS1"}) std::ofstream(dev_ + "/" + name).put('\0');
  writeUartType("ttyS0", 0);
  writeUartType("ttyS1", 0);
  EXPECT_EQ(defaultPortDevices(dev_, sys_)[0], "");
  EXPECT_EQ(shownDevice(defaultPortDevices(dev_, sys_)[0]), "none");

  std::ofstream(dev_ + "/ttyUSB0").put('\0');
  std::ofstream(dev_ + "/ttyUSB1").put('\0');
  fs::create_directories(dev_ + "/serial/by-id");
  fs::create_symlink("../../ttyUSB1", dev_ + "/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0");
  fs::create_symlink("../../ttyUSB0", dev_ + "/serial/by-id/usb-FTDI_FT232R_USB_UART_B71093CQ-if00-port0");
  const auto devices = defaultPortDevices(dev_, sys_);
  EXPECT_EQ(devices[0], dev_ + "/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0");
  // Two by-id names that begin alike are told apart by the ttys they lead to.
  CommandLine shown;
  shown.com1Device = shownDevice(devices[0]);
  shown.com2Device = shownDevice(devices[1]);
  EXPECT_EQ(shown.com1Device, dev_ + "/ttyUSB1");
  EXPECT_EQ(shown.com2Device, dev_ + "/ttyUSB0");
  EXPECT_EQ(portNotice(shown), "COM1 ttyUSB1  COM2 ttyUSB0   ");
}

}  // namespace
}  // namespace kz417
