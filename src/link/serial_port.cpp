// The COM port question and the set-up of the chosen UART.
#include <cfloat>
#include <cmath>
#include <string>
#include <string_view>
#include <utility>

#include "console/answer_input.h"
#include "console/answer_value.h"
#include "console/operator_console.h"
#include "console/operator_notice.h"
#include "console/screen_console.h"
#include "console/screen_frame.h"
#include "link/serial_port.h"
#include "link/uart.h"

namespace kz417 {

namespace {

constexpr int questionRow = 4;
constexpr std::string_view portPrompt = " Enter the COM port number to use (1 or 2) and press <ENTER>   : ";
static_assert(portPrompt.size() == 65);

// Why the previous choice failed stands under the question, one row apart.
constexpr int noticeFirstRow = 6;
constexpr int noticeLastRow = 10;

// The answer's value held as a single-precision real; a value beyond that
// range (or not a number) converts to nothing and selects no port.
std::optional<float> singlePrecision(double value) {
  if (!(std::fabs(value) <= static_cast<double>(FLT_MAX))) return std::nullopt;
  return static_cast<float>(value);
}

}  // namespace

SerialPort serialPortFor(int portNumber) {
  SerialPort port;
  port.portNumber = portNumber;
  port.baseAddress = portNumber == 2 ? com2BaseAddress : com1BaseAddress;
  port.lineControlAddress = static_cast<std::uint16_t>(port.baseAddress + lineControlOffset);
  port.modemControlAddress = static_cast<std::uint16_t>(port.baseAddress + modemControlOffset);
  port.lineStatusAddress = static_cast<std::uint16_t>(port.baseAddress + lineStatusOffset);
  return port;
}

SerialPort askComPort(OperatorConsole& console, const std::optional<LinkFault>& notice, std::string_view pretyped) {
  ScreenConsole& screen = console.screen;
  for (;;) {
    clearRows(screen, questionRow, 22);
    const int noticeRows = notice ? writeNotice(screen, noticeFirstRow, noticeLastRow, linkFaultText(*notice)) : 0;
    screen.moveCursor(questionRow, 1);
    screen.setColour(colourGrey);
    screen.writeText(portPrompt);

    const std::string answer = readAnswer(console, std::exchange(pretyped, {}));
    // The value counts, not the text: 01 and 2.0 are ports 1 and 2, and
    // 1.00000001 is 1 once held in single precision.
    const std::optional<float> value = singlePrecision(answerValue(upperCase(answer)));
    if (value != 1.0F && value != 2.0F) continue;
    // The next screens clear only the rows they write: the notice goes with
    // the question it stood under.
    if (noticeRows > 0) clearRows(screen, noticeFirstRow, noticeFirstRow + noticeRows - 1);
    return serialPortFor(value == 1.0F ? 1 : 2);
  }
}

std::optional<LinkFault> programSerialLine(Uart& uart, const SerialPort& port) {
  // Worked out from the line constants at every set-up.
  constexpr long divisor = uartClockHz / (16 * lineRateBaud);
  static_assert(divisor == 24);
  constexpr auto divisorHigh = static_cast<std::uint8_t>(divisor / 256);
  constexpr auto divisorLow = static_cast<std::uint8_t>(divisor - 256 * (divisor / 256));

  // DTR goes on briefly, as the controller is programmed; the wiring carries
  // neither DTR nor RTS, so the display never sees it.
  uart.writeRegister(port.modemControlAddress, dataTerminalReady);
  uart.writeRegister(port.lineControlAddress, divisorLatchAccess);
  uart.writeRegister(static_cast<std::uint16_t>(port.baseAddress + divisorLowOffset), divisorLow);
  uart.writeRegister(static_cast<std::uint16_t>(port.baseAddress + divisorHighOffset), divisorHigh);
  uart.writeRegister(port.lineControlAddress, eightDataBitsNoParityOneStop);
  // All modem lines off; with OUT2 off no interrupt reaches the processor,
  // and the download works by polling alone.
  uart.writeRegister(port.modemControlAddress, 0x00);
  return uart.fault();
}

}  // namespace kz417
