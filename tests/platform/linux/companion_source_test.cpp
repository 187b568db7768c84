// What the SOURCE or DEVICE word of kz417-fields and kz417-monitor stands
// for: a name alone as kz417-download takes it, unless it is a file here.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/companion_program.h"

namespace kz417 {
namespace {

// The test in a folder of its own that holds the files a case names.
class CompanionSourceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/kz417-source-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
    before_ = std::filesystem::current_path();
    std::filesystem::current_path(folder_);
  }
  void TearDown() override {
    std::filesystem::current_path(before_);
    std::filesystem::remove_all(folder_);
  }
  static void makeFile(const std::string& name) { std::ofstream(name) << "$SDDBT,1.0,f,0.3,M,0.2,F*00\n"; }

  std::string folder_;
  std::filesystem::path before_;
};

struct SourceCase {
  const char* word;
  const char* fileHere;  // a file of this name in the folder; nullptr for none
  std::string path;      // what is opened; empty when refused
  int status;
  std::string said;      // a piece of the refusal
};

TEST_F(CompanionSourceTest, ANameAloneIsAFileHereOrTheDeviceUnderDevAndNeverAGuess) {
  // /dev/null is there on every Linux machine; /dev/ttyKZ417 on none.
  const SourceCase cases[] = {
      {"-", nullptr, "-", 0, ""},
      {"./null", nullptr, "./null", 0, ""},
      {"records/boat.nmea", nullptr, "records/boat.nmea", 0, ""},
      {"boat.nmea", "boat.nmea", "boat.nmea", 0, ""},
      {"null", nullptr, "/dev/null", 0, ""},
      {"null", "null", "", 2, "'null' is both a file in this folder and the serial device /dev/null: give ./null for "
                              "the file or /dev/null for the device"},
      {"ttyKZ417", nullptr, "", 1, "There is no file ttyKZ417 in this folder, and /dev/ttyKZ417 is not there. Plug the "
                                   "adapter in, or name another serial device; kz417-download --list-ports shows"},
      {"COM3", nullptr, "", 2, "SOURCE 'COM3': a Windows port name; on Linux a serial device is ttyS0"},
      {"com12", nullptr, "", 2, "SOURCE 'com12': a Windows port name"},
      {"COM3", "COM3", "COM3", 0, ""},
  };
  for (const SourceCase& c : cases) {
    SCOPED_TRACE(std::string(c.word) + (c.fileHere ? " with a file of that name here" : ""));
    if (c.fileHere) makeFile(c.fileHere);
    const CompanionSource source = companionSource(c.word, "SOURCE");
    EXPECT_EQ(source.path, c.path);
    EXPECT_EQ(source.status, c.status);
    EXPECT_NE(source.refusal.find(c.said), std::string::npos) << source.refusal;
    EXPECT_NE(source.refusal.empty(), c.path.empty());
    if (c.fileHere) std::filesystem::remove(c.fileHere);
  }
}

}  // namespace
}  // namespace kz417
