// The COM port question.
#include "dialogue/port_question.h"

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

SerialPort askComPort(OperatorConsole& console, const std::optional<LinkFault>& notice, std::string_view pretyped) {
  ScreenConsole& screen = console.screen;
  for (;;) {
    clearRows(screen, questionRow, 22);
    const int noticeRows = notice ? writeNotice(screen, noticeFirstRow, noticeLastRow, linkFaultText(*notice, LinkFaultWording::AtThePortQuestion)) : 0;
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

}  // namespace kz417
