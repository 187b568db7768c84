// Whole runs through the dialogue's transitions: which question follows each
// answer, how the run ends, and how often the line was set up and a sentence
// sent.
#include <gtest/gtest.h>

#include "dialogue/dialogue_run.h"

namespace kz417::testing {
namespace {

using Q = Question;

// One row of the table below: the script must name each question in the order it is asked, because
// the test compares the whole list. The two counts are what the serial device should have seen by
// the end of the run.
struct RunCase {
  const char* name;
  Script script;
  int setUps;
  int downloads;
};

// Sends the sentence, confirms it and declines another. It has to stay above the table, since
// objects in one file are initialised in order and the table copies it.
const Script typicalEnd = {{Q::Ready, "y"}, {Q::Good, "y"}, {Q::Another, "n"}};

// The expected counts can be read off a script: each pass answers the port question and so adds
// one set-up, and each "y" at Ready, in either case and with or without blanks, adds one download.
// "ready N goes back to the port" holds two passes but one accepted Ready, hence 2 and 1.
const RunCase transitions[] = {
    {"typical run", toPortQuestion() + standardPass() + typicalEnd, 1, 1},
    {"enter prompts take any answer",
     Script{{Q::Introduction, "x"}, {Q::Instructions, "abc"}} + standardPass() + typicalEnd, 1, 1},
    {"ready empty asks again", toPortQuestion() + standardPass() + Script{{Q::Ready, ""}} + typicalEnd, 1, 1},
    {"ready Y sends", toPortQuestion() + standardPass() + Script{{Q::Ready, "Y"}, {Q::Good, "y"}, {Q::Another, "n"}}, 1,
     1},
    {"ready y with blanks sends",
     toPortQuestion() + standardPass() + Script{{Q::Ready, "  y  "}, {Q::Good, "y"}, {Q::Another, "n"}}, 1, 1},
    {"ready N goes back to the port",
     toPortQuestion() + standardPass() + Script{{Q::Ready, "n"}} + standardPass() + typicalEnd, 2, 1},
    {"ready YES goes back to the port",
     toPortQuestion() + standardPass() + Script{{Q::Ready, "YES"}} + standardPass("2") + typicalEnd, 2, 1},
    {"ready X goes back to the port",
     toPortQuestion() + standardPass() + Script{{Q::Ready, "x"}} + standardPass() + typicalEnd, 2, 1},
    {"good empty asks again",
     toPortQuestion() + standardPass() + Script{{Q::Ready, "y"}, {Q::Good, ""}, {Q::Good, "y"}, {Q::Another, "n"}}, 1,
     1},
    {"good N then try again N",
     toPortQuestion() + standardPass() + Script{{Q::Ready, "y"}, {Q::Good, "n"}, {Q::TryAgain, "n"}}, 1, 1},
    {"good X ends the run", toPortQuestion() + standardPass() + Script{{Q::Ready, "y"}, {Q::Good, "x"}}, 1, 1},
    {"good YES ends the run", toPortQuestion() + standardPass() + Script{{Q::Ready, "y"}, {Q::Good, "YES"}}, 1, 1},
    {"good NO ends the run", toPortQuestion() + standardPass() + Script{{Q::Ready, "y"}, {Q::Good, "no"}}, 1, 1},
    {"try again Y starts a pass at the instructions",
     toPortQuestion() + standardPass() +
         Script{{Q::Ready, "y"}, {Q::Good, "n"}, {Q::TryAgain, "y"}, {Q::Instructions, ""}} + standardPass() +
         typicalEnd,
     2, 2},
    {"try again empty and X ask again",
     toPortQuestion() + standardPass() +
         Script{{Q::Ready, "y"}, {Q::Good, "n"}, {Q::TryAgain, ""}, {Q::TryAgain, "x"}, {Q::TryAgain, "n"}},
     1, 1},
    {"another empty and X ask again",
     toPortQuestion() + standardPass() +
         Script{{Q::Ready, "y"}, {Q::Good, "y"}, {Q::Another, ""}, {Q::Another, "x"}, {Q::Another, "n"}},
     1, 1},
    {"another Y starts a pass at the instructions",
     toPortQuestion() + standardPass() +
         Script{{Q::Ready, "y"}, {Q::Good, "y"}, {Q::Another, "Y"}, {Q::Instructions, ""}} +
         standardPass("2", "10", "iimtw", "2") + typicalEnd,
     2, 2},
};

TEST(DialogueTransitions, EachAnswerLeadsToItsNextQuestion) {
  for (const RunCase& c : transitions) {
    SCOPED_TRACE(c.name);
    DialogueRun run(c.script);
    EXPECT_EQ(run.run(), 0);
    // Answers are typed ahead without regard to the question, so a wrong turn shows up here as a
    // differing list, even when the run still ends with status 0.
    EXPECT_EQ(run.questionsAsked(), run.questionsScripted());
    // A key left over would mean that the run ended before it had read the whole script.
    EXPECT_EQ(run.t.keyboard.keysLeft(), 0u);
    EXPECT_EQ(run.device.setUpsDone(), c.setUps);
    EXPECT_EQ(run.completeDownloads(), c.downloads);
    // The exact size is compared as well because completeDownloads() divides by 100 and drops the
    // rest: 150 bytes would still count as one download.
    EXPECT_EQ(run.device.frameBytes().size(), 100u * static_cast<std::size_t>(c.downloads));
  }
}

// Cuts the typical run short at each of its nine questions in turn and answers that one with quit.
// The expected status is 0 wherever it happens.
TEST(DialogueTransitions, QuitAtAnyPromptEndsTheRunAtOnce) {
  const Script typical = toPortQuestion() + standardPass() + typicalEnd;
  for (std::size_t quitAt = 0; quitAt < typical.size(); ++quitAt) {
    SCOPED_TRACE(questionName(typical[quitAt].question));
    // Keeps the answers before the chosen question. With quitAt 7 these are the first seven, up to
    // the "y" at Ready, and quit then answers Good, by which time one download has gone out.
    Script script(typical.begin(), typical.begin() + static_cast<std::ptrdiff_t>(quitAt));
    // Odd positions try capitals and even ones small letters between blanks, so both spellings are
    // covered without running each question twice.
    script.push_back({typical[quitAt].question, quitAt % 2 ? "QUIT" : " quit "});
    DialogueRun run(script);
    EXPECT_EQ(run.run(), 0);
    // Had the run gone on after quit, one more prompt would have been recorded than the script
    // names.
    EXPECT_EQ(run.questionsAsked(), run.questionsScripted());
    // Nothing is sent before "Ready to transmit" is answered.
    const bool sent = typical[quitAt].question == Q::Good || typical[quitAt].question == Q::Another;
    EXPECT_EQ(run.completeDownloads(), sent ? 1 : 0);
    EXPECT_EQ(run.device.frameBytes().size(), sent ? 100u : 0u);
  }
}

TEST(DialogueTransitions, EveryPassAsksEverySentenceQuestionAgain) {
  // After an XDR sentence, a rejected confirmation: the port and all the
  // sentence questions come back, the instructions do not.
  DialogueRun run(toPortQuestion() + xdrPass() +
                  Script{{Q::Ready, "n"},
                         {Q::Port, "1"},
                         {Q::Slot, "2"},
                         {Q::Address, "phlv"},
                         {Q::ProductCode, "5"},
                         {Q::Ready, "n"}} +
                  standardPass() + typicalEnd);
  EXPECT_EQ(run.run(), 0);
  EXPECT_EQ(run.questionsAsked(), run.questionsScripted());
  // Three answers to the port question give three set-ups, though the first two passes are turned
  // down at Ready and send nothing.
  EXPECT_EQ(run.device.setUpsDone(), 3);
  EXPECT_EQ(run.completeDownloads(), 1);
}

// Ends the run in three different ways, by declining another sentence, by an unexpected answer at
// Good and by declining a retry, and expects the same empty screen after each.
TEST(DialogueExit, ClearsTheWholeScreenBarsIncluded) {
  for (const Script& script :
       {toPortQuestion() + standardPass() + typicalEnd,
        toPortQuestion() + standardPass() + Script{{Q::Ready, "y"}, {Q::Good, "x"}},
        toPortQuestion() + standardPass() + Script{{Q::Ready, "y"}, {Q::Good, "n"}, {Q::TryAgain, "N"}}}) {
    DialogueRun run(script);
    ASSERT_EQ(run.run(), 0);
    // Whole cells are compared, not just text, because a bar wiped with blanks but still blue
    // would read as an empty row.
    for (int row = 1; row <= screenRows; ++row)
      for (int column = 1; column <= screenColumns; ++column)
        ASSERT_EQ(run.t.screen.cell(row, column), (Cell{' ', colourGrey, colourBlack})) << row << "," << column;
    EXPECT_EQ(run.t.screen.cursorRow(), 1);
    EXPECT_EQ(run.t.screen.cursorColumn(), 1);
    // The cleared screen was shown before the run ended.
    EXPECT_EQ(run.display.lastShown.rowText(1), std::string(80, ' '));
  }
}

}  // namespace
}  // namespace kz417::testing
