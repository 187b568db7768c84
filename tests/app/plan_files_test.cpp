#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "app/plan_files.h"
#include "plan/definition_list.h"
#include "sentence/definition_line.h"

namespace kz417 {
namespace {

// A directory of its own for each test, removed with what it holds.
class Scratch {
 public:
  Scratch() {
    char name[] = "/tmp/kz417-plan-XXXXXX";
    path_ = mkdtemp(name) ? name : "";
  }
  ~Scratch() {
    if (!path_.empty()) std::system(("rm -rf '" + path_ + "'").c_str());
  }
  std::string file(const char* name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

std::string contentsOf(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

SentenceDefinition definitionOf(const char* line) { return *readDefinitionLine(line).value; }

TEST(RecordFile, AppendsEachEntryWithTimeDeviceAndOutcome) {
  Scratch scratch;
  const std::string path = scratch.file("boat1.txt");
  { std::ofstream(path) << "# boat 1\n"; }  // kept: a record is appended to
  CommandLine devices;
  devices.com1Device = "/dev/ttyUSB0";
  devices.com2Device = "/dev/serial/by-id/usb-adapter";
  devices.com1Named = devices.com2Named = true;
  auto opened = RecordFile::open(path, devices);
  ASSERT_TRUE(std::holds_alternative<std::unique_ptr<RecordFile>>(opened)) << std::get<std::string>(opened);
  RecordFile& record = *std::get<std::unique_ptr<RecordFile>>(opened);

  record.recordDownload(definitionOf("3 INBOD 1"), 1, {DownloadOutcome::Kind::NotGood, {}});
  // Each entry is in the file once recordDownload returns.
  EXPECT_NE(contentsOf(path).find("not good\n"), std::string::npos);
  record.recordDownload(definitionOf("3 INBOD 1"), 1, {DownloadOutcome::Kind::Good, {}});
  record.recordDownload(definitionOf("5 IIXDR C 2"), 2, {DownloadOutcome::Kind::Stopped, "the device went away"});
  record.recordDownload(definitionOf("6 PHLV 6"), 2, {DownloadOutcome::Kind::SentNotConfirmed, {}});

  const std::string stamp = R"(# \d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d  )";
  const std::regex expected("# boat 1\n"
                            "# 3 INBOD 1\n" + stamp + "/dev/ttyUSB0  not good\n"
                            "3 INBOD 1\n" + stamp + "/dev/ttyUSB0  good\n"
                            "# 5 IIXDR C 2\n" + stamp + "/dev/serial/by-id/usb-adapter  stopped: the device went away\n"
                            "6 PHLV 6\n" + stamp + "/dev/serial/by-id/usb-adapter  sent, not confirmed\n");
  const std::string text = contentsOf(path);
  EXPECT_TRUE(std::regex_match(text, expected)) << text;

  // Read back, the record is the plan of what the display stored.
  const TextFileRead read = readTextFile(path);
  ASSERT_TRUE(read.read()) << read.problem;
  const DefinitionList plan = readPlanText(read.text, path);
  EXPECT_EQ(plan.refusal, "");
  ASSERT_EQ(plan.definitions.size(), 2u);
  EXPECT_EQ(definitionLine(plan.definitions[0]), "3 INBOD 1");
  EXPECT_EQ(definitionLine(plan.definitions[1]), "6 PHLV 6");
}

TEST(RecordFile, OneThatCannotBeAppendedToIsRefusedWithTheReason) {
  Scratch scratch;
  const struct {
    std::string path;
    std::string message;
  } cases[] = {
      {scratch.file("no/such/dir/r.txt"),
       "cannot append to the record " + scratch.file("no/such/dir/r.txt") + ": No such file or directory"},
      {scratch.file(""), "cannot append to the record " + scratch.file("") + ": Is a directory"},
      {"/dev/null", "cannot append to the record /dev/null: it is not a plain file"},
  };
  for (const auto& c : cases) {
    auto opened = RecordFile::open(c.path, CommandLine{});
    ASSERT_TRUE(std::holds_alternative<std::string>(opened)) << c.path;
    EXPECT_EQ(std::get<std::string>(opened), c.message);
  }
}

TEST(RecordFile, ThePlanFileThatCannotBeReadSaysWhy) {
  Scratch scratch;
  const TextFileRead missing = readTextFile(scratch.file("plan.txt"));
  ASSERT_FALSE(missing.read());
  EXPECT_EQ(missing.problem, "cannot read " + scratch.file("plan.txt") + ": No such file or directory");
  const TextFileRead directory = readTextFile(scratch.file(""));
  ASSERT_FALSE(directory.read());
  EXPECT_EQ(directory.problem, "cannot read " + scratch.file("") + ": it is a directory");
}

TEST(LocalIsoTime, TheOffsetInItsExtendedForm) {
  const char* saved = std::getenv("TZ");
  const std::string savedZone = saved ? saved : "";
  const struct {
    const char* zone;
    const char* offset;
  } cases[] = {{"UTC0", "+00:00"}, {"XYZ-5:30", "+05:30"}, {"XYZ3:30", "-03:30"}};
  for (const auto& c : cases) {
    setenv("TZ", c.zone, 1);
    tzset();
    const std::string time = localIsoTime();
    EXPECT_TRUE(std::regex_match(time, std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d)"))) << time;
    EXPECT_TRUE(time.ends_with(c.offset)) << c.zone << " " << time;
  }
  if (saved)
    setenv("TZ", savedZone.c_str(), 1);
  else
    unsetenv("TZ");
  tzset();
}

}  // namespace
}  // namespace kz417
