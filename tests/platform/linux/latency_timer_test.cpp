// Where Linux shows a USB serial adapter's latency timer: behind the tty's
// own name, also when the device is named by a link such as its by-id name.
#include "platform/linux/latency_timer.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace kz417 {
namespace {

namespace fs = std::filesystem;

TEST(LatencyTimer, ShownBehindTheTtysOwnNameAndNowhereElse) {
  char scratch[] = "/tmp/kz417-latency-XXXXXX";
  ASSERT_NE(mkdtemp(scratch), nullptr);
  const fs::path root = scratch;
  fs::create_directories(root / "dev/serial/by-id");
  for (const char* device : {"dev/ttyUSB1", "dev/ttyS0", "dev/ttyUSB2"}) std::ofstream(root / device) << "";
  fs::create_symlink("../../ttyUSB1", root / "dev/serial/by-id/usb-Maker_Adapter-if00-port0");
  const fs::path timer = root / "sys/class/tty/ttyUSB1/device/latency_timer";
  fs::create_directories(timer.parent_path());
  std::ofstream(timer) << "16\n";
  fs::create_directories(root / "sys/class/tty/ttyUSB2/device");
  std::ofstream(root / "sys/class/tty/ttyUSB2/device/latency_timer") << "none\n";
  const std::string sysfs = (root / "sys").string();

  for (const char* device : {"dev/ttyUSB1", "dev/serial/by-id/usb-Maker_Adapter-if00-port0"}) {
    SCOPED_TRACE(device);
    const auto found = findLatencyTimer((root / device).string(), sysfs);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->milliseconds, 16);
    EXPECT_EQ(found->setting, sysfs + "/class/tty/ttyUSB1/device/latency_timer");
  }
  // A built-in port shows none; what is not a number is not taken for one.
  EXPECT_FALSE(findLatencyTimer((root / "dev/ttyS0").string(), sysfs));
  EXPECT_FALSE(findLatencyTimer((root / "dev/ttyUSB2").string(), sysfs));
  EXPECT_FALSE(findLatencyTimer((root / "dev/ttyUSB9").string(), sysfs));
  fs::remove_all(root);
}

}  // namespace
}  // namespace kz417
