// The one exit-status convention of the tests: an orderly exit with 128 + n
// after signal n (what the tool owes) must never look like being killed by
// signal n (what it must not be), or the signal tests would prove nothing.
#include "e2e/child_process.h"

#include <gtest/gtest.h>

#include <csignal>

#include "e2e/terminal_session.h"

namespace kz417::testing {
namespace {

std::optional<int> statusOfShell(const char* script) {
  ChildProcess child({"/bin/sh", "-c", script}, ChildSetup{});
  return child.waitForExit(defaultTimeout);
}

TEST(ChildProcess, AnExitAfterASignalIsToldApartFromBeingKilledByIt) {
  EXPECT_EQ(statusOfShell("exit 0"), 0);
  EXPECT_EQ(statusOfShell("exit 143"), 128 + SIGTERM);
  EXPECT_EQ(statusOfShell("kill -TERM $$"), -SIGTERM);
}

// A test process that ignores a signal (as a harness may) hands no child
// that ignorance: the signal ends it as it would from a shell.
TEST(ChildProcess, StartsWithTheDefaultActionOfTheEndingSignals) {
  struct sigaction ignore {};
  struct sigaction saved {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ASSERT_EQ(sigaction(SIGTERM, &ignore, &saved), 0);
  const std::optional<int> status = statusOfShell("kill -TERM $$; exit 1");
  sigaction(SIGTERM, &saved, nullptr);
  EXPECT_EQ(status, -SIGTERM);
}

TEST(ChildProcess, OneStillRunningIsStoppedAndReaped) {
  ChildProcess child({"/bin/sh", "-c", "exec sleep 30"}, ChildSetup{});
  EXPECT_EQ(child.waitForExit(std::chrono::milliseconds(20)), std::nullopt);
  child.stop();
  EXPECT_EQ(child.exitStatus(), -SIGKILL);
}

}  // namespace
}  // namespace kz417::testing
