// The receiving-end judge that every line-reading test relies on: a judge
// that never finds a short pause would let each of them pass.
#include "e2e/received_pauses.h"

#include <gtest/gtest.h>

#include <vector>

namespace kz417::testing {
namespace {

// BYTES bytes sent on the schedule from STARTED on, each pause stretched by
// SCALE; BYTE (from 0), if any, comes SHORTBY seconds early.
std::vector<ArrivedByte> sentOnSchedule(std::size_t bytes, double started, double scale,
                                        std::size_t shortByte = 0, double shortBy = 0) {
  std::vector<ArrivedByte> arrived;
  double time = started;
  for (std::size_t n = 0; n < bytes; ++n) {
    time += pauseOwedBefore(n) * scale;
    if (n == shortByte) time -= shortBy;
    arrived.push_back({0x24, time});
  }
  return arrived;
}

TEST(ReceivedPauses, TheScheduleOfARunOfDownloads) {
  EXPECT_DOUBLE_EQ(pauseOwedBefore(0), 0.1);
  EXPECT_DOUBLE_EQ(pauseOwedBefore(1), 0.01);
  EXPECT_DOUBLE_EQ(pauseOwedBefore(9), 0.01);
  EXPECT_DOUBLE_EQ(pauseOwedBefore(10), 0.1);
  // The second download's first frame: the pause between downloads on top.
  EXPECT_DOUBLE_EQ(pauseOwedBefore(100), 1.1);
}

TEST(ReceivedPauses, OnlyAPauseReallyCutShortIsFound) {
  // Kept, or longer: nothing to say.
  EXPECT_EQ(pausesCutShort(sentOnSchedule(200, 5.0, 1.0), 5.0), "");
  EXPECT_EQ(pausesCutShort(sentOnSchedule(200, 5.0, 1.3), 5.0), "");
  // One byte 8 ms early after a 10 ms pause, in the second frame: found, by
  // its number from 1.
  const std::string found = pausesCutShort(sentOnSchedule(100, 5.0, 1.0, 14, 0.008), 5.0);
  EXPECT_EQ(found.rfind("byte 15 came too soon: a pause of 0.01 s was at most", 0), 0u) << found;
  // The first frame's pause, judged from the start.
  EXPECT_NE(pausesCutShort(sentOnSchedule(100, 5.0, 1.0, 0, 0.05), 5.0), "");
}

// The pause between downloads is longer than the past a byte is judged
// from: the second download's first read is late or not, and nothing
// before it can tell. A read held up there is no short pause; a cut after
// it still shows, by the byte's number in the whole run.
TEST(ReceivedPauses, ALaterDownloadIsJudgedFromItsOwnFirstRead) {
  struct Case {
    const char* what;
    std::size_t shortByte;  // from 0; 0 for none
    double shortBy;
    double firstByteLate;  // the second download's "$" stamped this much late
    const char* found;     // how the finding starts; "" for none
  };
  const Case cases[] = {
      {"its \"$\" read 6 ms late", 0, 0, 0.006, ""},
      {"its \"$\" read with the byte after it", 0, 0, pauseAfterByte, ""},
      {"a pause in its second frame cut by 8 ms", 114, 0.008, 0, "byte 115 came too soon: a pause of 0.01 s"},
  };
  for (const Case& c : cases) {
    std::vector<ArrivedByte> arrived = sentOnSchedule(200, 5.0, 1.0, c.shortByte, c.shortBy);
    arrived[100].time += c.firstByteLate;
    const std::string found = pausesCutShort(arrived, 5.0);
    if (*c.found == '\0')
      EXPECT_EQ(found, "") << c.what;
    else
      EXPECT_EQ(found.rfind(c.found, 0), 0u) << c.what << ": " << found;
  }
}

TEST(ReceivedPauses, PausesAllCutShortByLessThanTheReadingDelayShowInTheWhole) {
  // Each 10 ms pause 4 ms short: under the reading delay one by one.
  std::vector<ArrivedByte> hurried;
  double time = 5.0;
  for (std::size_t n = 0; n < 100; ++n) {
    const double owed = pauseOwedBefore(n);
    time += owed == pauseAfterByte ? owed - 0.004 : owed;
    hurried.push_back({0x24, time});
  }
  EXPECT_EQ(pausesCutShort(hurried, 5.0), "");
  EXPECT_NE(downloadCutShort(hurried), "");
  EXPECT_EQ(downloadCutShort(sentOnSchedule(100, 5.0, 1.0)), "");
}

}  // namespace
}  // namespace kz417::testing
