#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/send_command.h"
#include "link/link_fault.h"

namespace kz417 {

struct CommandLine;
struct PlanAndRecord;

// What kz417-download's start does differently on each platform: how the
// ports are listed and checked, whether the screens can be drawn, the
// dialogue itself, and what --send sends with.
struct ToolPlatform {
  std::function<std::string()> portListing;
  // Why the device a port is named for cannot be used, if it cannot.
  std::function<std::optional<LinkFault>(const CommandLine& options, int port)> checkNamedPort;
  std::function<std::optional<std::string>()> screenUnusable;
  std::function<int(const CommandLine& options, const PlanAndRecord& planAndRecord)> runDialogue;
  SendPlatform send;
};

// The whole run from the command line to the exit status, in the same order
// everywhere: what only prints, the definitions (exit 2), the dry run, the
// ports named (exit 1), the record (exit 1), then a send or the dialogue.
int startTool(const std::vector<std::string>& arguments, const ToolPlatform& platform);

// Runs the screens of a run, which end by throwing RunEnded, and gives its
// exit status. An unexpected failure is caught as well, so the destructors
// inside restore the screen and let the device go before the reason is told
// (status 1).
int runToItsEnd(const std::function<void()>& screens);

}  // namespace kz417
