// What stops the tool before it draws anything: exit status 1 and one line
// on standard error that says what is wrong, with nothing drawn and the
// terminal as it was. One row per cause; a row arranges what it needs and
// keeps it alive (a held device, a scratch file) while the tool starts.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "e2e/run_steps.h"
#include "e2e/terminal_session.h"

namespace kz417::testing {
namespace {

const std::string sizeClause = "at least 80 columns by 25 rows";

struct StartupRefusal {
  std::string name;
  // Sets the session up; what it answers lives until the tool has ended.
  std::function<std::shared_ptr<void>(SessionOptions&)> arrange;
  std::vector<std::string> saying;  // each of these is in the message
  bool sizeIsTheProblem = false;    // only then does the size clause appear
};

std::function<std::shared_ptr<void>(SessionOptions&)> withTerm(std::string term) {
  return [term](SessionOptions& options) {
    options.term = term;
    return std::shared_ptr<void>();
  };
}

std::function<std::shared_ptr<void>(SessionOptions&)> withSize(int columns, int rows) {
  return [columns, rows](SessionOptions& options) {
    options.columns = columns;
    options.rows = rows;
    return std::shared_ptr<void>();
  };
}

const StartupRefusal terminalRefusals[] = {
    {"TermDumb", withTerm("dumb"), {"'dumb' (TERM)", "cannot move the cursor"}},
    {"TermUnset", withTerm(""), {"TERM is not set"}},
    {"TermUnknown", withTerm("no-such-terminal"), {"'no-such-terminal' (TERM)", "not known"}},
    {"OneColumnShort", withSize(79, 25), {sizeClause, "this one has 79 columns by 25 rows"}, true},
    {"OneRowShort", withSize(80, 24), {sizeClause, "this one has 80 columns by 24 rows"}, true},
    {"FarTooSmall", withSize(40, 10), {sizeClause, "this one has 40 columns by 10 rows"}, true},
    {"NoControllingTerminal",
     [](SessionOptions& options) {
       options.noControllingTerminal = true;
       return std::shared_ptr<void>();
     },
     {"has no terminal"}},
};

class StartupRefusalTest : public ::testing::TestWithParam<StartupRefusal> {};

TEST_P(StartupRefusalTest, EndsWithStatus1AndOneLineSayingWhatIsWrong) {
  const StartupRefusal& refusal = GetParam();
  SessionOptions options;
  options.stderrToPipe = true;
  const std::shared_ptr<void> kept = refusal.arrange(options);
  TerminalSession session(options);
  EXPECT_EQ(session.waitForExit(), 1);
  const std::string message = session.stderrText();
  EXPECT_EQ(message.rfind("kz417-download ", 0), 0u) << message;
  EXPECT_EQ(message.find('\n'), message.size() - 1) << "one line: " << message;
  for (const std::string& words : refusal.saying) EXPECT_NE(message.find(words), std::string::npos) << message;
  EXPECT_EQ(message.find(sizeClause) != std::string::npos, refusal.sizeIsTheProblem) << message;
  EXPECT_EQ(session.output(), "") << "nothing is drawn";
  expectTerminalAsFound(session);
}

INSTANTIATE_TEST_SUITE_P(Terminal, StartupRefusalTest, ::testing::ValuesIn(terminalRefusals),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace kz417::testing
