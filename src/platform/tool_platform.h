#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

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

// --simulate's stand-in display, listening beside the dialogue.
class StandInDisplay {
 public:
  virtual ~StandInDisplay() = default;
  // The serial device COM1 and COM2 lead to.
  virtual const std::string& path() const = 0;
  // The verdict on the latest download as a title, once after it was
  // judged; nothing when no new one came. Safe beside the listener.
  virtual std::optional<std::string> takeTitle() = 0;
  // Stops listening, once what is on its way has been read, and tells what
  // it received, for standard output.
  virtual std::string stopAndReport() = 0;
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
  // Or why there is none here.
  std::function<std::variant<std::unique_ptr<StandInDisplay>, std::string>()> startStandIn;
  // A terminal or console that --send can count up on.
  std::function<bool()> standardErrorIsTerminal;
};

ToolPlatform toolPlatform();

}  // namespace kz417
