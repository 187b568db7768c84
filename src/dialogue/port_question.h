#pragma once

#include <optional>
#include <string_view>

#include "link/link_fault.h"
#include "link/serial_port.h"

namespace kz417 {

struct OperatorConsole;

// Asks on row 4 until the answer selects COM1 or COM2. A notice (why the
// previous choice failed) is shown under the question while it is asked and
// cleared once it is answered. A pre-typed answer stands in the first line.
SerialPort askComPort(OperatorConsole& console, const std::optional<LinkFault>& notice = std::nullopt,
                      std::string_view pretyped = {});

}  // namespace kz417
