/*
 * Turns what the frame decoder found into text: frames, damage and the verdict on a download each
 * have a function that builds a string from the struct it is given, with no state kept between
 * calls. Texts of varying length go through fitLine, which does the breaking and indenting. The
 * verdict is put together line by line, its pause section by a helper that words the decoder's
 * pause counts and bounds.
 */
#include "link/decoder_report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "link/download_frame.h"

namespace kz417 {
namespace {

// " 24": a byte as the frame lines list them.
std::string spacedHex(std::uint8_t byte) { return " " + hexByte(byte); }

// Callers measure this text to indent what goes under it: 12.5 gives "12.500 s", 8 characters, so
// the next line starts behind 10 blanks.
std::string seconds(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f s", value);
  return text;
}

}  // namespace

std::string fitLine(std::string_view line, std::size_t indent) {
  std::string text;
  while (line.size() > reportLineWidth) {
    // Where the line reads best broken: between two fields (two blanks),
    // after a comma, colon or semicolon, or else at a blank.
    const std::string_view head = line.substr(0, reportLineWidth + 1);
    // The head is one character longer than a line, so a blank just past the last column still
    // counts as a break and leaves a full line before it.
    std::size_t cut = head.rfind("  ");
    // Wraps around when nothing was found, which does no harm: the branch below sets it again or
    // leaves the loop.
    std::size_t resume = cut + 2;
    // A break at or before the indent would fall among the leading blanks and leave a line with no
    // text.
    if (cut == std::string_view::npos || cut <= indent) {
      cut = std::string_view::npos;
      for (std::size_t p = head.size() - 1; p > indent; --p) {
        if (head[p] == ' ' && (head[p - 1] == ',' || head[p - 1] == ':' || head[p - 1] == ';')) {
          cut = p;
          break;
        }
      }
      if (cut == std::string_view::npos) cut = head.rfind(' ');
      if (cut == std::string_view::npos || cut <= indent) break;  // one word longer than a line
      resume = cut + 1;
    }
    text.append(line.substr(0, cut));
    text += '\n';
    text.append(indent, ' ');
    line.remove_prefix(resume);
  }
  text.append(line);
  return text;
}

std::string describeFrame(const DecodedFrame& frame) {
  const std::string time = seconds(frame.time);
  std::string text = time + "  download " + std::to_string(frame.download) + " frame " +
                     std::to_string(frame.position) + ":";
  // The "$" and the slot character are rebuilt from the constant and the slot number, the rest is
  // printed as received.
  text += spacedHex(frameStart) + spacedHex(static_cast<std::uint8_t>(slotCharacterOf(frame.slot)));
  for (std::uint8_t byte : frame.payload) text += spacedHex(byte);
  text += spacedHex(frame.check);
  // The bytes on one line, what they mean on the next, under them.
  text += "\n" + std::string(time.size() + 2, ' ') + "slot " + std::to_string(frame.slot);
  text += frame.checkRight ? ", check byte right" : ", check byte wrong (" + hexByte(frame.expectedCheck) + " expected)";
  // Empty for a recording, and for a frame that begins with the first byte heard.
  if (frame.pauseBefore) text += ", after " + seconds(*frame.pauseBefore);
  return text;
}

std::string describeDamage(const LineDamage& damage) {
  const std::string time = seconds(damage.time);
  return fitLine(time + "  damage: " + damage.text, time.size() + 2);
}

namespace {

// The cap keeps the conversion to long defined for a huge or infinite bound. The tiny amount taken
// off keeps a rounding error just above 5 from becoming 6.
std::string milliseconds(double value) {
  // Rounded up: "more than 5 ms" must hold for whatever 4.2 ms stands for.
  return std::to_string(static_cast<long>(std::ceil(std::min(value, 3600.0) * 1000 - 1e-6))) + " ms";
}

std::string describePauses(const DownloadVerdict& verdict) {
  if (!verdict.pausesJudged) return "  pauses: not judged: a recording carries no arrival times\n";
  std::string text;
  // Once a pause is short, only the short ones are told; the kept and unjudged counts are left
  // out.
  if (!verdict.pausesKept()) {
    // The first few say where; a pause left out everywhere would fill the screen.
    constexpr std::size_t told = 3;
    for (std::size_t i = 0; i < verdict.shortPauses.size() && i < told; ++i) {
      const ShortPause& pause = verdict.shortPauses[i];
      text += fitLine("  pauses: SHORT before frame " + std::to_string(pause.frame) + " byte " +
                          std::to_string(pause.byte) + ": a pause of " + seconds(pause.stated) +
                          " was at most " + seconds(pause.atMost),
                      4) +
              "\n";
    }
    if (verdict.shortPauses.size() > told)
      text += "  pauses: " + std::to_string(verdict.shortPauses.size() - told) + " more SHORT\n";
  } else {
    // Tight pauses have a bound under 10 ms. Loose ones have a larger bound that is still below
    // the pause itself, so they can only be the 100 ms pauses before a frame.
    const int judged = verdict.pausesTight + verdict.pausesLoose;
    const int unjudged = verdict.pausesFirstUnjudged + verdict.pausesUnjudged;
    // With nothing judged, no line claims that pauses were kept.
    if (judged > 0) {
      std::string line = unjudged == 0 ? "  pauses: all kept" : "  pauses: all " + std::to_string(judged) + " judged kept";
      if (verdict.pausesTight > 0) {
        line += "; a cut of more than " + milliseconds(verdict.tightBound) + " would have shown";
        if (verdict.pausesLoose > 0)
          line += ", at " + std::to_string(verdict.pausesLoose) + " of them only one of more than " +
                  milliseconds(verdict.looseBound);
      } else {
        line += "; a cut of more than " + milliseconds(verdict.looseBound) + " would have shown";
      }
      text += fitLine(line, 4) + "\n";
    }
    if (verdict.pausesFirstUnjudged == 1) {
      text += fitLine("  pauses: the first pause could not be judged: the monitor had nothing to time it from", 4) + "\n";
    } else if (verdict.pausesFirstUnjudged > 1) {
      text += fitLine("  pauses: the first " + std::to_string(verdict.pausesFirstUnjudged) +
                          " pauses could not be judged: the monitor had nothing to time them from",
                      4) +
              "\n";
    }
    if (verdict.pausesUnjudged > 0) {
      const bool one = verdict.pausesUnjudged == 1;
      // "more" needs an earlier line to refer to: 3 unjudged pauses alone read "3 could not be
      // judged", behind 96 judged ones "3 more could not be judged".
      text += fitLine("  pauses: " + std::to_string(verdict.pausesUnjudged) +
                          (judged + verdict.pausesFirstUnjudged > 0 ? " more" : "") + " could not be judged: the bytes around " +
                          (one ? "it" : "them") + " came late or together",
                      4) +
              "\n";
    }
  }
  return text;
}

}  // namespace

std::string describeVerdict(const DownloadVerdict& verdict) {
  std::string text = fitLine("Download " + std::to_string(verdict.download) + ": " + verdict.definition, 4) + "\n";
  const std::string ofAll = " of " + std::to_string(framesPerDownload);
  // The decoder sets this only when the frames seen were all right but fewer than ten: four right
  // ones read "stopped after frame 4 of 10", with one damaged "4 of 10, not consistent".
  if (verdict.stopped)
    text += "  frames: stopped after frame " + std::to_string(verdict.framesSeen) + ofAll + "\n";
  else
    text += "  frames: " + std::to_string(verdict.framesSeen) + ofAll + ", " +
            (verdict.consistent ? "consistent" : "not consistent") + "\n";
  text += describePauses(verdict);
  if (verdict.damage.empty()) {
    text += "  damage: none\n";
  } else {
    for (const std::string& damage : verdict.damage) text += fitLine("  damage: " + damage, 4) + "\n";
  }
  text += verdict.good() ? "  verdict: good\n" : "  verdict: NOT GOOD\n";
  return text;
}

}  // namespace kz417
