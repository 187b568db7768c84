// What --list-ports prints on Windows, and the ports COM1 and COM2 lead to
// when the command line names none.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "platform/win32/serial_ports.h"

namespace kz417 {
namespace {

TEST(ComPortListing, ByNumberWithTheAdaptersName) {
  const std::vector<ComPortEntry> ports = {
      {"COM10", "USB Serial Port (COM10)"},
      {"COM3", "Prolific USB-to-Serial Comm Port (COM3)"},
      {"COM1", ""},
      {"COM2", "Communications Port (COM2)"},
  };
  EXPECT_EQ(comPortListing(ports),
            "COM1\n"
            "COM2  Communications Port (COM2)\n"
            "COM3  Prolific USB-to-Serial Comm Port (COM3)\n"
            "COM10  USB Serial Port (COM10)\n");
}

TEST(ComPortListing, NoPortsSaysSo) { EXPECT_EQ(comPortListing({}), "No serial devices found.\n"); }

TEST(DefaultComPorts, COM1AndCOM2WherePresentElseTheNextPortsInTheListingsOrder) {
  struct Case {
    std::vector<std::string> present;
    std::array<std::string, 2> expected;
  };
  const Case cases[] = {
      {{}, {"", ""}},
      {{"COM1"}, {"COM1", ""}},
      // An adapter is handed out once.
      {{"COM3"}, {"COM3", ""}},
      {{"COM1", "COM3"}, {"COM1", "COM3"}},
      {{"COM2", "COM5"}, {"COM5", "COM2"}},
      // By number, not by the registry's order: COM4 before COM10.
      {{"COM10", "COM4"}, {"COM4", "COM10"}},
      {{"COM4", "COM3", "COM1", "COM2"}, {"COM1", "COM2"}},
  };
  for (const Case& c : cases) {
    std::vector<ComPortEntry> present;
    for (const std::string& name : c.present) present.push_back({name, ""});
    EXPECT_EQ(defaultComPorts(present), c.expected) << ::testing::PrintToString(c.present);
  }
}

// --com1 COM3 with COM1 and COM3 present: COM2 is not COM3 as well.
TEST(DefaultComPorts, ThePortTheOtherIsNamedForIsNoDefault) {
  const std::vector<ComPortEntry> present = {{"COM1", ""}, {"COM3", ""}, {"COM4", ""}};
  EXPECT_EQ(defaultComPorts(present, "COM3"), (std::array<std::string, 2>{"COM1", "COM4"}));
  EXPECT_EQ(defaultComPorts(present, "\\\\.\\com4"), (std::array<std::string, 2>{"COM1", "COM3"}));
  EXPECT_EQ(defaultComPorts({{"COM1", ""}, {"COM3", ""}}, "COM3"), (std::array<std::string, 2>{"COM1", ""}));
  EXPECT_EQ(defaultComPorts({{"COM2", ""}}, "COM2"), (std::array<std::string, 2>{"", ""}));
}

// A laptop's Bluetooth serial links come before the USB adapter in the
// listing, and in any language.
TEST(DefaultComPorts, ABluetoothLinkIsNeverADefault) {
  const std::vector<ComPortEntry> present = {
      {"COM3", "Standard Serial over Bluetooth link (COM3)", true},
      {"COM4", "Serielle Standardverbindung \xc3\xbc" "ber Bluetooth (COM4)", true},
      {"COM5", "USB Serial Port (COM5)", false},
  };
  EXPECT_EQ(defaultComPorts(present), (std::array<std::string, 2>{"COM5", ""}));
  EXPECT_EQ(defaultComPorts({{"COM1", "Standard Serial over Bluetooth link (COM1)", true}, {"COM6", "", false}}),
            (std::array<std::string, 2>{"COM6", ""}));
}

}  // namespace
}  // namespace kz417
