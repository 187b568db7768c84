// What --list-ports prints on Windows.
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace kz417
