// The stand-in display's verdict as the terminal's title shows it.
#include <gtest/gtest.h>

#include <string>

#include "platform/simulated_display.h"

namespace kz417 {
namespace {

// Spoils copies of one faultless ten-frame download in different ways and compares the whole title
// standInTitle gives for each verdict with the expected text.
DownloadVerdict goodDownload() {
  DownloadVerdict verdict;
  verdict.download = 1;
  verdict.framesSeen = 10;
  verdict.consistent = true;
  return verdict;
}

TEST(StandInTitle, GoodOrTheFirstOfWhatWentWrong) {
  DownloadVerdict cut = goodDownload();
  // Three faults at once: 7 of 10 frames, inconsistent and damaged. The expected title gives only
  // the frame count, so that fault outranks the other two.
  cut.framesSeen = 7;
  cut.consistent = false;
  cut.damage = {"frame 8 cut short after 4 bytes"};
  DownloadVerdict mixed = goodDownload();
  mixed.consistent = false;
  DownloadVerdict onePause = goodDownload();
  onePause.shortPauses = {ShortPause{3, 4, 0.01, 0.002}};
  // Copied from the verdict that already holds one pause, so the list has two entries and the
  // title must change from "a pause" to a count.
  DownloadVerdict twoPauses = onePause;
  twoPauses.shortPauses.push_back(ShortPause{5, 1, 0.1, 0.05});
  DownloadVerdict damaged = goodDownload();
  damaged.damage = {"2 stray bytes before frame 1"};
  const struct {
    DownloadVerdict verdict;
    std::string title;
  } cases[] = {
      {goodDownload(), "stand-in display: Good"},
      {cut, "stand-in display: no Good (7 of 10 frames)"},
      {mixed, "stand-in display: no Good (frames not consistent)"},
      {onePause, "stand-in display: no Good (a pause too short)"},
      {twoPauses, "stand-in display: no Good (2 pauses too short)"},
      {damaged, "stand-in display: no Good (2 stray bytes before frame 1)"},
  };
  for (const auto& c : cases) EXPECT_EQ(standInTitle(c.verdict), c.title);
}

}  // namespace
}  // namespace kz417
