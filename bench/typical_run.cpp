/*
 * Walks a session through the program's questions up to the point where sending could start. Each
 * answer is typed only once its prompt stands on the expected row with the cursor behind it, and a
 * prompt that fails to come ends the benchmark with a dump of the screen.
 */
#include "typical_run.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace kz417::bench {

void giveUp(const std::string& why, ToolSession* session) {
  std::fprintf(stderr, "kz417-bench: %s\n", why.c_str());
  if (session != nullptr) {
    for (int row = 1; row <= session->screen().rows(); ++row) {
      std::fprintf(stderr, "%2d|%s|\n", row, session->screen().rowText(row).c_str());
    }
  }
  std::exit(2);
}

void expectPrompt(ToolSession& session, int row, const char* prompt, double timeout) {
  if (!session.waitForPrompt(row, prompt, timeout)) {
    giveUp(std::string("no prompt \"") + prompt + "\" on row " + std::to_string(row), &session);
  }
}

bool firstScreenShown(ToolSession& session) {
  // Only the start of the bottom row has to match.
  return session.screen().rowText(25).compare(0, std::strlen(statusBar), statusBar) == 0 &&
         session.promptShown(10, introductionPrompt);
}

// The caller must already have answered the introduction. The ready prompt is left unanswered, so
// the caller can start its clock right before confirming.
void answerSentenceQuestions(ToolSession& session) {
  expectPrompt(session, 19, instructionsPrompt);
  session.type("\r");
  expectPrompt(session, 4, portPrompt);
  session.type("1\r");
  expectPrompt(session, 5, slotPrompt);
  session.type("3\r");
  expectPrompt(session, 12, addressPrompt);
  session.type("inbod\r");
  expectPrompt(session, 8, commaPrompt);
  session.type("1\r");
  expectPrompt(session, 22, readyPrompt);
}

}  // namespace kz417::bench
