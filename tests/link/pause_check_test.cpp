#include "link/pause_check.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kz417 {
namespace {

// What a read shows of when its bytes arrived: a byte alone that the
// reader waited for, within the path's latency and the reader's wake-up of
// its stamp, and no sooner than the line was last seen empty; bytes that
// came together, or were there when it looked, nothing.
TEST(EarliestArrival, OnlyAByteReadAloneThatTheReaderWaitedFor) {
  struct Case {
    const char* what;
    ReadMoments read;
    ReceivePath path;
    double earliest;  // NAN: nothing shown
  };
  const Case cases[] = {
      {"a pseudo-terminal, woken at once", {10.0, 9.0, true, 1}, {0, 0}, 10.0},
      {"woken, with a wake-up measured", {10.0, 9.0, true, 1}, {0, 0.0002}, 9.9998},
      {"a 16 ms latency timer", {10.0, 9.0, true, 1}, {0.016, 0.0002}, 9.9838},
      {"seen empty just before: no sooner than that", {10.0, 9.9999, true, 1}, {0, 0.0005}, 9.9999},
      {"a port looked at every 1 ms: since the last look", {10.0, 9.999, true, 1}, {0.016, INFINITY}, 9.983},
      {"two bytes in one read", {10.0, 9.0, true, 2}, {0, 0}, NAN},
      {"found waiting when it looked", {10.0, 9.0, false, 1}, {0, 0}, NAN},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const double earliest = earliestArrival(c.read, c.path);
    if (std::isnan(c.earliest))
      EXPECT_TRUE(std::isinf(earliest) && earliest < 0) << earliest;
    else
      EXPECT_NEAR(earliest, c.earliest, 1e-9);
  }
}

}  // namespace
}  // namespace kz417
