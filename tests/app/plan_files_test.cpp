#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <optional>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/record_files.h"
#include "support/record_stamp.h"

namespace kz417 {
namespace {

using testing::contentsOf;
using testing::definitionOf;
using testing::localTimePattern;
using testing::planOf;
using testing::recordedPort;
using testing::recordStamp;
using testing::Scratch;
using testing::write;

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

  const std::regex expected("# boat 1\n"
                            "# 3 INBOD 1\n" + recordStamp + recordedPort(1, "/dev/ttyUSB0") + "  not good\n"
                            "3 INBOD 1\n" + recordStamp + recordedPort(1, "/dev/ttyUSB0") + "  good\n"
                            "# 5 IIXDR C 2\n" + recordStamp + recordedPort(2, "/dev/serial/by-id/usb-adapter") + "  stopped: the device went away\n"
                            "6 PHLV 6\n" + recordStamp + recordedPort(2, "/dev/serial/by-id/usb-adapter") + "  sent, not confirmed\n");
  const std::string text = contentsOf(path);
  EXPECT_TRUE(std::regex_match(text, expected)) << text;

  // Read back, the record is the plan of what the display stored.
  const TextFileRead read = readTextFile(path, largestPlanSize);
  ASSERT_TRUE(read.read()) << read.problem;
  const DefinitionList plan = readPlanText(read.text, path);
  EXPECT_EQ(plan.refusal, "");
  ASSERT_EQ(plan.definitions.size(), 2u);
  EXPECT_EQ(definitionLine(plan.definitions[0]), "3 INBOD 1");
  EXPECT_EQ(definitionLine(plan.definitions[1]), "6 PHLV 6");
}

std::unique_ptr<RecordFile> openRecord(const std::string& path) { return testing::openRecord(path, "/dev/ttyUSB0"); }

const DownloadOutcome sent{DownloadOutcome::Kind::SentNotConfirmed, {}};
const std::string goodComment = "# 2026-12-25T11:02:20+01:00  /dev/ttyUSB0  good\n";

// TZ set for the process while it lives; the old one comes back however
// the test ends, for the tests after it.
class TimeZone {
 public:
  explicit TimeZone(const char* zone) {
    const char* saved = std::getenv("TZ");
    if (saved) saved_ = saved;
    setenv("TZ", zone, 1);
    tzset();
  }
  ~TimeZone() {
    if (saved_) setenv("TZ", saved_->c_str(), 1); else unsetenv("TZ");
    tzset();
  }
  TimeZone(const TimeZone&) = delete;
  TimeZone& operator=(const TimeZone&) = delete;

 private:
  std::optional<std::string> saved_;
};

// A full disk stands in: no file of this process grows past BYTES while it
// lives (a write past it fails with EFBIG, not a signal); the old limit
// comes back however the test ends.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    std::signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &saved_);
    rlimit limit = saved_;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, SIG_DFL);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit saved_{};
};

// A disk that fills up midway: the file takes the first bytes of the entry,
// then no more (a file size limit stands in for the full disk here).
TEST(RecordFile, AnEntryThatCannotBeWrittenWholeIsCutOffAndSaysSo) {
  Scratch scratch;
  const std::string path = scratch.file("rec.txt");
  const std::string before = "3 INBOD 1\n" + goodComment;
  write(path, before);
  auto record = openRecord(path);
  std::string message;
  try {
    const FileSizeLimit fullDisk(before.size() + 30);
    record->recordDownload(definitionOf("4 IIMTW 2"), 1, {DownloadOutcome::Kind::Good, {}});
  } catch (const std::runtime_error& problem) {
    message = problem.what();
  }
  EXPECT_EQ(message, "cannot write to the record " + path + ": " + std::strerror(EFBIG) +
                         "; the download of 4 IIMTW 2 (good) is not in it");
  EXPECT_EQ(contentsOf(path), before);
  // The next entry, with room again, is whole.
  record->recordDownload(definitionOf("4 IIMTW 2"), 1, {DownloadOutcome::Kind::Good, {}});
  EXPECT_EQ(planOf(path), (std::vector<std::string>{"3 INBOD 1", "4 IIMTW 2"}));
}

// A full disk again, behind a last line cut short that an entry would have
// put behind a "#": the line is put back, the file as it was byte for byte.
TEST(RecordFile, AFailedEntryLeavesTheRecordByteForByteAsItWas) {
  for (const std::string& end : {std::string("5 IIXDR C"), "5 IIXDR C" + std::string(100, '\0')}) {
    SCOPED_TRACE(end.size());
    Scratch scratch;
    const std::string path = scratch.file("rec.txt");
    const std::string head = "3 INBOD 1\n" + goodComment + "# ";
    const std::string before = head + std::string(8192 - head.size() - 1 - end.size(), '-') + "\n" + end;
    ASSERT_EQ(before.size(), 8192u);
    write(path, before);
    auto record = openRecord(path);
    {
      const FileSizeLimit fullDisk(before.size());
      EXPECT_THROW(record->recordDownload(definitionOf("4 IIMTW 2"), 1, {DownloadOutcome::Kind::Good, {}}),
                   std::runtime_error);
    }
    EXPECT_TRUE(contentsOf(path) == before) << contentsOf(path).size() << " bytes";
  }
}

// A record's entry stamped west of UTC, as the tool writes it there, or in
// UTC with "Z", is an entry: it stands over the location's earlier one.
TEST(RecordFile, AnEntryStampedInAnyZoneReadsBackAsOne) {
  Scratch scratch;
  const std::string path = scratch.file("rec.txt");
  write(path, "3 INBOD 1\n" + goodComment);
  {
    // New York's rule written out, so that no zone database is needed.
    const TimeZone westOfUtc("EST5EDT,M3.2.0,M11.1.0");
    openRecord(path)->recordDownload(definitionOf("3 INBOD 2"), 1, {DownloadOutcome::Kind::Good, {}});
  }
  EXPECT_TRUE(std::regex_search(contentsOf(path), std::regex(R"(\n3 INBOD 2\n# \d{4}-\d\d-\d\dT\d\d:\d\d:\d\d-0[45]:00  )")))
      << contentsOf(path);
  EXPECT_EQ(planOf(path), (std::vector<std::string>{"3 INBOD 2"}));
}

// Editors save by writing a new file and renaming it over the old one; a
// record may be deleted too. The entries go where the path leads (the
// rename that both platforms allow in tests/app/record_file_test.cpp).
TEST(RecordFile, EntriesFollowARenameOverTheRecordAndItsDeletion) {
  Scratch scratch;
  const std::string path = scratch.file("rec.txt");
  auto record = openRecord(path);
  record->recordDownload(definitionOf("3 INBOD 1"), 1, sent);

  const std::string saved = scratch.file("rec.txt~");
  write(saved, contentsOf(path) + "# checked by the skipper\n");
  ASSERT_EQ(std::rename(saved.c_str(), path.c_str()), 0);
  record->recordDownload(definitionOf("4 IIMTW 2"), 1, sent);
  EXPECT_NE(contentsOf(path).find("# checked by the skipper\n4 IIMTW 2\n"), std::string::npos) << contentsOf(path);
  EXPECT_EQ(planOf(path), (std::vector<std::string>{"3 INBOD 1", "4 IIMTW 2"}));

  ASSERT_EQ(unlink(path.c_str()), 0);
  record->recordDownload(definitionOf("5 SDDBT 3"), 1, sent);
  EXPECT_EQ(planOf(path), (std::vector<std::string>{"5 SDDBT 3"}));

  // Where the path can no longer be opened, the entry is not written blind.
  ASSERT_EQ(unlink(path.c_str()), 0);
  ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
  try {
    record->recordDownload(definitionOf("6 PHLV 6"), 1, sent);
    ADD_FAILURE() << "no word of the record";
  } catch (const std::runtime_error& problem) {
    EXPECT_EQ(std::string(problem.what()),
              "the record " + path + " was replaced or deleted, and cannot be opened again: Is a directory");
  }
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
      // Opening a FIFO would wait for a reader: refused at once.
      {scratch.file("fifo"), "cannot append to the record " + scratch.file("fifo") + ": it is not a plain file"},
  };
  ASSERT_EQ(mkfifo(scratch.file("fifo").c_str(), 0644), 0);
  for (const auto& c : cases) {
    auto opened = RecordFile::open(c.path, CommandLine{});
    ASSERT_TRUE(std::holds_alternative<std::string>(opened)) << c.path;
    EXPECT_EQ(std::get<std::string>(opened), c.message);
  }
}

TEST(RecordFile, ThePlanFileThatCannotBeReadSaysWhy) {
  Scratch scratch;
  const TextFileRead missing = readTextFile(scratch.file("plan.txt"), largestPlanSize);
  ASSERT_FALSE(missing.read());
  EXPECT_EQ(missing.problem, "cannot read " + scratch.file("plan.txt") + ": No such file or directory");
  const TextFileRead directory = readTextFile(scratch.file(""), largestPlanSize);
  ASSERT_FALSE(directory.read());
  EXPECT_EQ(directory.problem, "cannot read " + scratch.file("") + ": it is a directory");
  // A file with no end is refused once it passes the bound, not read on.
  const TextFileRead endless = readTextFile("/dev/zero", largestPlanSize);
  ASSERT_FALSE(endless.read());
  EXPECT_EQ(endless.problem, "cannot read /dev/zero: it holds more than 1 MiB, far more than any plan");
  // The bound itself is still a plan.
  const std::string largest = scratch.file("largest.txt");
  { std::ofstream(largest) << std::string(largestPlanSize, '#'); }
  EXPECT_TRUE(readTextFile(largest, largestPlanSize).read());
  { std::ofstream(largest, std::ios::app) << '#'; }
  EXPECT_FALSE(readTextFile(largest, largestPlanSize).read());
}

// A plan with nothing to download is a mistake (an empty file, one all
// comments, a record of downloads the display never took): refused as a
// refused line is, before a dry run says nothing or the dialogue starts.
TEST(GivenDefinitions, APlanHoldingNoDefinitionIsRefused) {
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"empty", ""},
      {"blank lines from Notepad", "\xEF\xBB\xBF\r\n  \r\n\t"},
      {"comments only", "# boat 2\r\n# to do"},
      {"a record of a download not taken", "# 3 INBOD 1\n# 2026-12-24T09:15:40+01:00  /dev/ttyUSB0  not good\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Scratch scratch;
    CommandLine options;
    options.planFile = scratch.file("plan.txt");
    write(options.planFile, c.text);
    const GivenDefinitions given = readGivenDefinitions(options);
    EXPECT_TRUE(given.definitions.empty());
    EXPECT_EQ(given.refusal, options.planFile + " holds no definition: one a line, such as 3 INBOD 1");
    EXPECT_EQ(given.exitStatus, 2);
  }
  Scratch scratch;
  CommandLine options;
  options.planFile = scratch.file("plan.txt");
  write(options.planFile, "# boat 2\r\n6 PHLV 6");
  const GivenDefinitions given = readGivenDefinitions(options);
  EXPECT_EQ(given.refusal, "");
  ASSERT_EQ(given.definitions.size(), 1u);
  EXPECT_EQ(definitionLine(given.definitions[0]), "6 PHLV 6");
}

// A refused line is named with its file and line, or its --send, and why;
// never taken for a plan holding nothing.
TEST(GivenDefinitions, ARefusedDefinitionIsNamedWithWhereItStands) {
  const struct {
    std::string plan;  // empty: the sends
    std::vector<std::string> sends;
    std::string refusal;  // after the plan's path, or from "--send"
  } cases[] = {
      {"# boat 2\n11 INBOD 1\n", {}, ":2: memory location 11 is not 1 to 10"},
      {"3 SDDBT 2.5\n", {}, ":1: comma count 2.5 is not a whole number: a plan takes whole numbers only"},
      {"3 INBOD 1\r\n3,SDDBT,3\r\n", {},
       ":2: memory location 3,SDDBT,3 holds a comma: the fields of a line are separated by blanks, as in 3 SDDBT 3"},
      {"", {"3 INBOD 1", "3 SDDBT 3.5"},
       "--send '3 SDDBT 3.5': comma count 3.5 is not a whole number: a plan takes whole numbers only"},
      {"", {"3a SDDBT 3"}, "--send '3a SDDBT 3': memory location 3a is not a whole number: a plan takes whole numbers only"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.plan + ::testing::PrintToString(c.sends));
    Scratch scratch;
    CommandLine options;
    std::string expected = c.refusal;
    if (!c.plan.empty()) {
      options.planFile = scratch.file("bad.txt");
      write(options.planFile, c.plan);
      expected = options.planFile + expected;
    }
    options.sendDefinitions = c.sends;
    const GivenDefinitions given = readGivenDefinitions(options);
    EXPECT_TRUE(given.definitions.empty());
    EXPECT_EQ(given.refusal, expected);
    EXPECT_EQ(given.exitStatus, 2);
  }
}

TEST(LocalIsoTime, TheOffsetInItsExtendedForm) {
  const struct {
    const char* zone;
    const char* offset;
  } cases[] = {{"UTC0", "+00:00"}, {"XYZ-5:30", "+05:30"}, {"XYZ3:30", "-03:30"}};
  for (const auto& c : cases) {
    const TimeZone zone(c.zone);
    const std::string time = localIsoTime();
    EXPECT_TRUE(std::regex_match(time, std::regex(localTimePattern))) << time;
    EXPECT_TRUE(time.ends_with(c.offset)) << c.zone << " " << time;
  }
}

}  // namespace
}  // namespace kz417
