/*
 * Key 13 ends an answer, so the next request for a key copies the screen first and only then takes
 * the key.
 */
#include "support/prompt_recorder.h"

namespace kz417::testing {

Key PromptRecorder::nextKey() {
  if (answerStarts_) prompts.push_back(screen_);
  const Key key = script_.nextKey();
  answerStarts_ = key == characterKey(13);
  return key;
}

std::vector<std::string> screenRowTexts(const ScreenConsole& screen) {
  std::vector<std::string> rows;
  for (int row = 1; row <= screenRows; ++row) rows.push_back(rowText(screen, row));
  return rows;
}

}  // namespace kz417::testing
