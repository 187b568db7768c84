#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "console/display.h"
#include "console/keyboard.h"
#include "link/clock.h"
#include "link/link_fault.h"
#include "link/serial_device.h"

namespace kz417 {

// The operator's screen and keys for the dialogue: one per process, the
// terminal or console left as it was found when it goes.
class OperatorTerminal : public Display, public Keyboard {
 public:
  // Where the terminal has a title, what NEW_TITLE gives goes there while a
  // key is awaited; the screens stay as they are. Its own title comes back
  // at the end.
  virtual void followTitle(std::function<std::optional<std::string>()> newTitle) = 0;
};

// A clock and the serial device paced by it (let go first), for a download.
struct SendLine {
  std::unique_ptr<Clock> clock;
  std::unique_ptr<SerialDevice> device;
};

// What kz417-download's start asks of the system it runs on. Each twin
// (tool_platform.cpp) makes it, so a change to the start is made once, in
// app/tool_start.cpp.
struct ToolPlatform {
  // --list-ports: one device a line.
  std::function<std::string()> portListing;
  // Why DEVICE, named for PORT, cannot be used, if it cannot.
  std::function<std::optional<LinkFault>(const std::string& device, int port)> checkDevice;
  // Why the screens cannot be drawn here, if they cannot.
  std::function<std::optional<std::string>()> screenUnusable;
  std::function<std::unique_ptr<OperatorTerminal>()> openTerminal;
  std::function<SendLine()> openLine;
  // A terminal or console that --send can count up on.
  std::function<bool()> standardErrorIsTerminal;
};

ToolPlatform toolPlatform();

}  // namespace kz417
