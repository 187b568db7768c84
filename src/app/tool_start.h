#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/tool_platform.h"

namespace kz417 {

// The whole run from the command line to the exit status, in the same order
// everywhere: what only prints, the definitions (exit 2), the dry run, the
// ports named (exit 1), the record (exit 1), then a send or the dialogue.
// What differs by system comes from PLATFORM, which each twin makes.
int startTool(const std::vector<std::string>& arguments, const ToolPlatform& platform);

// Runs the screens of a run, which end by throwing RunEnded, and gives its
// exit status. An unexpected failure is caught as well, so the destructors
// inside restore the screen and let the device go before the reason is told
// (status 1).
int runToItsEnd(const std::function<void()>& screens);

}  // namespace kz417
