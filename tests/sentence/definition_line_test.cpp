#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sentence/definition_line.h"
#include "sentence/sentence_definition.h"
#include "sentence/sentence_questions.h"
#include "support/prompt_recorder.h"
#include "support/test_doubles.h"

namespace kz417 {
namespace {

using testing::PromptRecorder;
using testing::TestConsole;

// The sentence questions asked with these answers; what they stored, and
// how many answers they took.
struct Asked {
  SentenceDefinition definition;
  std::size_t answersTaken = 0;
};

Asked askWith(const std::vector<std::string>& answers) {
  TestConsole t;
  for (const auto& answer : answers) t.keyboard.enter(answer);
  PromptRecorder keys{t.screen, t.keyboard};
  OperatorConsole console{t.screen, t.display, keys};
  Asked asked;
  askSentenceDefinition(console, asked.definition);
  asked.answersTaken = keys.prompts.size();
  EXPECT_EQ(t.keyboard.keysLeft(), 0u);
  return asked;
}

void expectSameDefinition(const SentenceDefinition& line, const SentenceDefinition& asked) {
  EXPECT_EQ(line.slot, asked.slot);
  EXPECT_EQ(line.slotCharacter, asked.slotCharacter);
  EXPECT_EQ(line.slotTerm, asked.slotTerm);
  EXPECT_EQ(line.address, asked.address);
  EXPECT_EQ(buildPayload(line), buildPayload(asked));
}

TEST(DefinitionLine, ReadsAsTheQuestionsTakeTheSameAnswers) {
  const struct {
    const char* line;
    std::vector<std::string> answers;  // the same definition typed at the questions
    const char* written;               // the line as written back
  } cases[] = {
      {"3 INBOD 1", {"3", "INBOD", "1"}, "3 INBOD 1"},
      // Whole numbers, leading zeros and all.
      {"03 inbod 007", {"3", "inbod", "7"}, "3 INBOD 7"},
      {"010 iimtw 207", {"10", "iimtw", "207"}, "10 IIMTW 207"},
      {"6 phlv 06", {"6", "phlv", "6"}, "6 PHLV 6"},
      {"4 pxyz 3", {"4", "pxyz", "3"}, "4 PXYZ 3"},
      {"5 iixdr c 2", {"5", "iixdr", "c", "2"}, "5 IIXDR C 2"},
      {"6 phlv 12", {"6", "phlv", "12"}, "6 PHLV 12"},
      {"  7\tAB-12   3   # comment ", {"7", "AB-12", "3"}, "7 AB-12 3"},
      // Quotes keep blanks and commas in one field, as at the questions.
      {"8 \"ab 12\" 1", {"8", "\"ab 12\"", "1"}, "8 \"AB 12\" 1"},
      {"9 YXXDR \",\" 4", {"9", "YXXDR", "\",\"", "4"}, "9 YXXDR \",\" 4"},
      // A quote and a blank: typed unquoted at the question, doubled inside
      // quotes on a line, which reads back as the same address.
      {"8 \"a\"\" bc\" 1", {"8", "a\" bc", "1"}, "8 \"A\"\" BC\" 1"},
      {"8 A\"BCD 1", {"8", "A\"BCD", "1"}, "8 A\"BCD 1"},
      // A field that begins with "#" is quoted, or it would begin a comment.
      {"2 \"#gpga\" 1", {"2", "#gpga", "1"}, "2 \"#GPGA\" 1"},
      // And one that begins with "$", which a line takes only so.
      {"3 \"$gyby\" 1", {"3", "$gyby", "1"}, "3 \"$GYBY\" 1"},
      // Beyond ASCII: the character's code page 437 code, as the keyboard
      // sends a typed \u00C9 (144), whether the line is UTF-8 or ANSI; written back in UTF-8.
      {"3 \u00C9NBOD 1", {"3", "\x90NBOD", "1"}, "3 \u00C9NBOD 1"},
      {"3 \xC9NBOD 1", {"3", "\x90NBOD", "1"}, "3 \u00C9NBOD 1"},
      {"4 \u00B0\u00B1\u2302\u00A0X 2", {"4", "\xF8\xF1\x7F\xFFX", "2"}, "4 \u00B0\u00B1\u2302\u00A0X 2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const Judged<SentenceDefinition> read = readDefinitionLine(c.line);
    ASSERT_TRUE(read.value.has_value()) << read.refusal;
    const Asked asked = askWith(c.answers);
    EXPECT_EQ(asked.answersTaken, c.answers.size());
    expectSameDefinition(*read.value, asked.definition);
    EXPECT_EQ(definitionLine(*read.value), c.written);
    // Written back, the line reads as the same definition.
    const Judged<SentenceDefinition> again = readDefinitionLine(definitionLine(*read.value));
    ASSERT_TRUE(again.value.has_value()) << again.refusal;
    expectSameDefinition(*again.value, asked.definition);
  }
}

TEST(DefinitionLine, RefusesWhatItsQuestionWouldAskAgain) {
  const struct {
    const char* line;
    const char* refusal;
    // Answers at the questions: the refused one, then one that is taken.
    std::vector<std::string> answers;
  } cases[] = {
      {"11 INBOD 1", "memory location 11 is not 1 to 10", {"11", "3", "INBOD", "1"}},
      {"0 INBOD 1", "memory location 0 is not 1 to 10", {"0", "3", "INBOD", "1"}},
      {"3 IIMT 1", "address field IIMT is not 5 characters long (4 only when it begins with P)",
       {"3", "IIMT", "INBOD", "1"}},
      {"3 pxyza 1", "address field pxyza is not 4 characters long (one beginning with P has 4)",
       {"3", "pxyza", "INBOD", "1"}},
      {"3 IIXDR cc 2", "transducer type cc is not one character", {"3", "IIXDR", "cc", "C", "2"}},
      {"3 PHLV 13", "product code 13 is not one of 1 to 12", {"3", "PHLV", "13", "1"}},
      {"3 PHLV 013", "product code 013 is not one of 1 to 12", {"3", "PHLV", "013", "1"}},
      {"3 INBOD 0", "comma count 0 is not 1 or more", {"3", "INBOD", "0", "1"}},
      {"3 INBOD 208", "comma count 208 is more than 207, the most the display can receive",
       {"3", "INBOD", "208", "1"}},
      {"3 INBOD 300", "comma count 300 is more than 207, the most the display can receive",
       {"3", "INBOD", "300", "1"}},
      // A comma makes a second item: the console refuses the whole line.
      {"3 INBOD 1,2", "comma count 1,2 holds a comma: the fields of a line are separated by blanks",
       {"3", "INBOD", "1,2", "1"}},
      {"3 INBOD \"1\"2", "comma count \"1\"2 would be refused with \"Redo from start\"", {"3", "INBOD", "\"1\"2", "1"}},
      // Four characters, though five bytes in UTF-8.
      {"3 \u00C9NBO 1", "address field \u00C9NBO is not 5 characters long (4 only when it begins with P)",
       {"3", "\x90NBO", "INBOD", "1"}},
      // A quote and a comma: no typed answer holds both.
      {"3 \"A\"\",BC\" 1", "address field \"A\"\",BC\" holds a quote where no typed answer can",
       {"3", "A\",BC", "INBOD", "1"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const Judged<SentenceDefinition> read = readDefinitionLine(c.line);
    EXPECT_FALSE(read.value.has_value());
    EXPECT_EQ(read.refusal, c.refusal);
    // The question comes back after the same answer and takes the next.
    const Asked asked = askWith(c.answers);
    EXPECT_EQ(asked.answersTaken, c.answers.size());
  }
}

// The questions round 2.5 to 2 and read 3abc as 3; a line written in a
// file means what its digits say, or it is refused.
TEST(DefinitionLine, TakesWholeNumbersOnly) {
  const struct {
    const char* line;
    const char* refusal;
  } cases[] = {
      {"3 SDDBT 2.5", "comma count 2.5 is not a whole number: a plan takes whole numbers only"},
      {"3 SDDBT 3.5", "comma count 3.5 is not a whole number: a plan takes whole numbers only"},
      {"3 SDDBT 3abc", "comma count 3abc is not a whole number: a plan takes whole numbers only"},
      {"10 SDDBT 1e1", "comma count 1e1 is not a whole number: a plan takes whole numbers only"},
      {"3 SDDBT +3", "comma count +3 is not a whole number: a plan takes whole numbers only"},
      {"3 SDDBT \"1 2\"", "comma count 1 2 is not a whole number: a plan takes whole numbers only"},
      {"3a SDDBT 3", "memory location 3a is not a whole number: a plan takes whole numbers only"},
      {"0.6 INBOD 1", "memory location 0.6 is not a whole number: a plan takes whole numbers only"},
      {"&H3 INBOD 1", "memory location &H3 is not a whole number: a plan takes whole numbers only"},
      {"-1 INBOD 1", "memory location -1 is not a whole number: a plan takes whole numbers only"},
      {"x INBOD 1", "memory location x is not a whole number: a plan takes whole numbers only"},
      {"6 PHLV 6.0", "product code 6.0 is not a whole number: a plan takes whole numbers only"},
      {"5 IIXDR C 2.", "comma count 2. is not a whole number: a plan takes whole numbers only"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const Judged<SentenceDefinition> read = readDefinitionLine(c.line);
    EXPECT_FALSE(read.value.has_value());
    EXPECT_EQ(read.refusal, c.refusal);
  }
  // The question keeps its own rule.
  EXPECT_EQ(askWith({"3", "SDDBT", "2.5"}).definition.commaCount, 2);
  EXPECT_EQ(askWith({"3a", "SDDBT", "3"}).definition.slot, 3);
}

// Mistakes that come naturally: commas for blanks, the "$" the screen
// shows before the address. Told as what they are, with the line meant
// where it reads.
TEST(DefinitionLine, SaysWhatALineShouldLookLike) {
  const struct {
    const char* line;
    const char* refusal;
  } cases[] = {
      {"3,SDDBT,3",
       "memory location 3,SDDBT,3 holds a comma: the fields of a line are separated by blanks, as in 3 SDDBT 3"},
      {"3 SDDBT,3", "address field SDDBT,3 holds a comma: the fields of a line are separated by blanks, as in 3 SDDBT 3"},
      {"5,IIXDR,C,2",
       "memory location 5,IIXDR,C,2 holds a comma: the fields of a line are separated by blanks, as in 5 IIXDR C 2"},
      {"3,SDDBT,2.5", "memory location 3,SDDBT,2.5 holds a comma: the fields of a line are separated by blanks"},
      {"3 $SDDBT 3",
       "address field $SDDBT begins with \"$\", which the screen writes before the address: write it without the "
       "\"$\", as in 3 SDDBT 3"},
      {"6 $phlv 6",
       "address field $phlv begins with \"$\", which the screen writes before the address: write it without the "
       "\"$\", as in 6 PHLV 6"},
      // Five characters, but never an address the screen shows: refused all the same.
      {"3 $ABCD 1",
       "address field $ABCD begins with \"$\", which the screen writes before the address: write it without the \"$\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const Judged<SentenceDefinition> read = readDefinitionLine(c.line);
    EXPECT_FALSE(read.value.has_value());
    EXPECT_EQ(read.refusal, c.refusal);
  }
}

TEST(DefinitionLine, RefusesCharactersNoKeyTypesNamingThem) {
  const struct {
    std::string line;
    const char* refusal;
  } cases[] = {
      {"3 I\u20ACBOD 1",
       "address field I\u20ACBOD holds \u20AC (U+20AC), which code page 437, the display's characters, has no code for"},
      // The glyph of a control code would be typed as that control key.
      {"3 I\u263ABOD 1",
       "address field I\u263ABOD holds \u263A (U+263A), which code page 437, the display's characters, has no code for"},
      {"3 \"AB\rC\" 1", "address field holds the control character U+000D, which no key types"},
      {std::string("3 IN\0OD 1", 9), "address field holds the control character U+0000, which no key types"},
      // 0x81 is no character in ANSI, and the line is no UTF-8.
      {"3 I\x81" "BOD 1", "address field holds the byte 0x81, which is no character in UTF-8 or ANSI"},
  };
  for (const auto& c : cases) {
    const Judged<SentenceDefinition> read = readDefinitionLine(c.line);
    EXPECT_FALSE(read.value.has_value()) << c.line;
    EXPECT_EQ(read.refusal, c.refusal) << c.line;
  }
}

TEST(DefinitionLine, RefusesMissingAndExtraFieldsNamingTheForm) {
  const struct {
    const char* line;
    const char* refusal;
  } cases[] = {
      {"", "no definition: SLOT ADDRESS COMMAS, SLOT ADDRESS TRANSDUCER COMMAS or SLOT PHLV CODE"},
      {"# only a comment", "no definition: SLOT ADDRESS COMMAS, SLOT ADDRESS TRANSDUCER COMMAS or SLOT PHLV CODE"},
      {"3", "address field missing: SLOT ADDRESS COMMAS, SLOT ADDRESS TRANSDUCER COMMAS or SLOT PHLV CODE"},
      {"3 INBOD", "comma count missing: SLOT ADDRESS COMMAS"},
      {"3 IIXDR 2", "comma count missing: SLOT ADDRESS TRANSDUCER COMMAS"},
      {"3 PHLV", "product code missing: SLOT PHLV CODE"},
      {"3 INBOD 1 2", "more fields than SLOT ADDRESS COMMAS: 2"},
      {"3 PHLV 1 2", "more fields than SLOT PHLV CODE: 2"},
      {"3 IIXDR C 2 x", "more fields than SLOT ADDRESS TRANSDUCER COMMAS: x"},
      {"2 #ABCD 1", "address field missing: SLOT ADDRESS COMMAS, SLOT ADDRESS TRANSDUCER COMMAS or SLOT PHLV CODE"},
  };
  for (const auto& c : cases) {
    const Judged<SentenceDefinition> read = readDefinitionLine(c.line);
    EXPECT_FALSE(read.value.has_value()) << c.line;
    EXPECT_EQ(read.refusal, c.refusal) << c.line;
  }
}

TEST(DefinitionLine, AnswersOfADefinitionAreThoseOfItsKind) {
  const struct {
    const char* line;
    SentenceAnswers answers;
  } cases[] = {
      {"3 inbod 1", {"3", "INBOD", "", "", "1"}},
      {"5 iixdr c 2", {"5", "IIXDR", "C", "", "2"}},
      {"6 phlv 6", {"6", "PHLV", "", "6", ""}},
      {"8 \"ab 12\" 1", {"8", "\"AB 12\"", "", "", "1"}},
      // Typed at the question, a quote stays unquoted; a leading "#" is safe
      // either way; the codes are those the keyboard sends.
      {"8 \"a\"\" bc\" 1", {"8", "A\" BC", "", "", "1"}},
      {"2 \"#gpga\" 1", {"2", "\"#GPGA\"", "", "", "1"}},
      {"3 \u00C9NBOD 1", {"3", "\x90NBOD", "", "", "1"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const Judged<SentenceDefinition> read = readDefinitionLine(c.line);
    ASSERT_TRUE(read.value.has_value()) << read.refusal;
    const SentenceAnswers answers = answersOf(*read.value);
    EXPECT_EQ(answers.slot, c.answers.slot);
    EXPECT_EQ(answers.address, c.answers.address);
    EXPECT_EQ(answers.transducerType, c.answers.transducerType);
    EXPECT_EQ(answers.productCode, c.answers.productCode);
    EXPECT_EQ(answers.commaCount, c.answers.commaCount);
  }
}

}  // namespace
}  // namespace kz417
