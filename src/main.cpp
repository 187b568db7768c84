#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "console/operator_console.h"
#include "console/run_ended.h"
#include "console/screen_console.h"
#include "console/screen_frame.h"
#include "dialogue/download_dialogue.h"
#include "platform/command_line.h"
#include "platform/curses_terminal.h"
#include "platform/monotonic_clock.h"
#include "platform/termination.h"
#include "platform/tty_uart.h"

namespace {

int run(const kz417::CommandLine& options) {
  using namespace kz417;
  if (const auto reason = CursesTerminal::unusableReason()) {
    std::fprintf(stderr, "%s\n", reason->c_str());
    return 1;
  }
  // Before curses starts, so it installs no cleanup handlers of its own for
  // these: the terminal is restored here, on the main line.
  installTerminationHandlers();
  try {
    CursesTerminal terminal;
    TtyUart uart(options.com1Device, options.com2Device);
    MonotonicClock clock;
    ScreenConsole screen;
    OperatorConsole console{screen, terminal, terminal};
    drawFrame(screen, portNotice(options));
    runDownloadDialogue(console, uart, clock);
  } catch (const kz417::RunEnded& end) {
    // Every destructor has run: the device is closed, the terminal restored.
    return end.exitStatus;
  }
}

}  // namespace

int main(int argc, char* argv[]) {
  using kz417::ParsedCommandLine;
  const ParsedCommandLine parsed = kz417::parseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  switch (parsed.outcome) {
    case ParsedCommandLine::Outcome::Help:
      std::fputs(kz417::usageText().c_str(), stdout);
      return 0;
    case ParsedCommandLine::Outcome::Error:
      std::fprintf(stderr, "%s\n%s\n", parsed.message.c_str(), kz417::usageHint().c_str());
      return 2;
    case ParsedCommandLine::Outcome::Run:
      break;
  }
  return run(parsed.options);
}
