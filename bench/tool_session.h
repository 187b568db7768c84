#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pseudo_terminal.h"
#include "terminal_screen.h"

namespace kz417::bench {

// The real program in a pseudo-terminal of its own, 80 x 25, read by a
// terminal emulator; keys are typed as a terminal sends them.
class ToolSession {
 public:
  // ENVIRONMENT is added to the terminal's own (TERM, LC_CTYPE, PATH), as
  // wine's prefix.
  ToolSession(const std::string& program, const std::vector<std::string>& arguments,
              const std::vector<std::string>& environment = {});
  ~ToolSession();  // kills the program if it still runs
  ToolSession(const ToolSession&) = delete;
  ToolSession& operator=(const ToolSession&) = delete;

  pid_t pid() const { return pid_; }
  double startTime() const { return startTime_; }  // just before the spawn
  TerminalScreen& screen() { return screen_; }
  std::size_t bytesReceived() const { return bytesReceived_; }
  double lastOutputTime() const { return lastOutputTime_; }

  // Reads what the program wrote, waiting up to the timeout for the first
  // of it; true if anything came.
  bool pump(double timeout);
  // Reads until the program has been silent for QUIET seconds.
  void settle(double quiet, double timeout);
  bool waitFor(const std::function<bool()>& condition, double timeout);
  // A prompt written from column 1 of the row with the cursor right behind it.
  bool waitForPrompt(int row, std::string_view prompt, double timeout);
  bool promptShown(int row, std::string_view prompt);

  void type(std::string_view bytes);
  // Whether the program has turned its terminal's line editing and echo
  // off: wine's console does so only after the first screen, and a key
  // typed before is taken by the line editing.
  bool keysGoStraightIn();

  // The exit status (128 + n for a program ended by signal n).
  std::optional<int> waitForExit(double timeout);
  const rusage& usage() const { return usage_; }

 private:
  bool reap(int options);

  PseudoTerminal terminal_;
  TerminalScreen screen_;
  pid_t pid_ = -1;
  double startTime_ = 0;
  double lastOutputTime_ = 0;
  std::size_t bytesReceived_ = 0;
  std::optional<int> exitStatus_;
  rusage usage_{};
};

}  // namespace kz417::bench
