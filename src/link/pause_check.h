#pragma once

#include <cstddef>
#include <limits>
#include <span>
#include <vector>

namespace kz417 {

// Whether the pauses between bytes were kept, judged from the receiving
// end. A pause is start to start: a byte's time on the line falls within
// it, so moments taken as bytes complete keep the sender's spacing.
//
// Each read says how far its bytes can be trusted. Every byte had arrived
// by the read's stamp. A byte read on its own, while the reader was waiting
// for it, arrived no sooner than the stamp less the receive path's latency
// (a USB adapter's latency timer) and the reader's own wake-up: its arrival
// is known. Bytes that came together, or while the reader was not looking,
// were late by an amount nothing shows.
//
// A pause is short when the byte after it came before the schedule allows
// from the nearest byte before it whose arrival is known, with the stated
// pauses in between, less the tolerance: a sender's slack (a pause run
// long) then never hides a cut when the reads are prompt, and a reader's
// delay never fakes one.

inline constexpr double unknownArrival = -std::numeric_limits<double>::infinity();

// One byte of a run: bytes in the order they came, each owing the pause
// before it to the byte before it (the first byte's pause is not used).
struct TimedByte {
  double earliest = unknownArrival;  // it arrived no sooner than this, where its read shows it
  double latest = 0;                 // it had arrived by then: its read's stamp
  double pause = 0;                  // seconds the sender owes, start to start, since the byte before
};

struct PauseFinding {
  std::size_t index = 0;  // the byte the short pause came before
  double atMost = 0;      // how long that pause lasted at most
};

struct RunJudgement {
  std::vector<PauseFinding> shortPauses;
  // For the pause before each byte from the second on (index I - 1 for byte
  // I): the largest shortfall below its stated length that these reads
  // would not have shown, the tolerance included; infinity where nothing
  // before it shows when a byte arrived. Of a pause found short, 0.
  std::vector<double> hiddenCuts;
  // The pauses before the first byte whose arrival is known: nothing
  // before them to time them from (their hiddenCuts are infinite).
  std::size_t untimed = 0;
};

// Judges the pauses of one run of bytes, from its second byte on. After a
// pause found short, the bytes from there on are judged from their own.
RunJudgement judgePauses(std::span<const TimedByte> run, double tolerance);

// When the bytes of one read arrived, from the moments the reader saw.
struct ReadMoments {
  double stamp = 0;  // right after the read returned
  // The last moment the reader saw the line hold nothing before these bytes.
  double seenEmpty = unknownArrival;
  // Whether it was waiting for them: it had found the line empty and looked
  // again, or was woken by them, with nothing else to do in between.
  bool waited = false;
  std::size_t count = 0;  // bytes it returned
};

// What the receive path adds between a byte's arrival and its read.
struct ReceivePath {
  double latency = 0;  // a USB adapter's latency timer; 0 for a pseudo-terminal
  // The reader's own, as measured: how late it may read a byte that woke
  // it. Infinite for a reader that looks at the line now and then instead of
  // being woken: seenEmpty alone tells then.
  double wakeUp = 0;
};

// The earliest arrival of the bytes of a read: unknownArrival where the
// read does not show it.
double earliestArrival(const ReadMoments& read, const ReceivePath& path);

}  // namespace kz417
