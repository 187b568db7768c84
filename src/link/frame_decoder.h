#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "link/pause_check.h"
#include "sentence/payload.h"

namespace kz417 {

// The receiving end of the download line: what a display would see. Fed
// bytes with their arrival times (seconds, on a clock that never runs
// backwards), it finds the download frames in them, groups the frames into
// downloads and judges each download. It does no input or output itself.

struct DecoderTiming {
  // A silence this long ends a download (and a frame left unfinished). The
  // dialogue takes far longer between two downloads; a download's own
  // pauses are 0.1 s at most.
  double downloadGap = 0.5;
  // How much shorter than stated a pause may seem and still count as kept,
  // for the jitter of arrival times (link/pause_check.h).
  double tolerance = 0.003;
  // False for a recording replayed from a file or a pipe: its bytes carry
  // the times they were read, not when they arrived, so no pause can be
  // judged from them.
  bool arrivalTimes = true;
  // Between two bytes a silence this long is taken as the pause before a
  // frame: where a damaged frame's bytes run into the next frame, the
  // next frame is taken to start after such a silence.
  double frameGap = 0.05;
};

struct DecodedFrame {
  double time = 0;       // arrival of its "$"
  int download = 0;      // 1 for the first download seen, and so on
  int position = 0;      // 1 to 10 within its download
  int slot = 0;          // 1 to 10, from the slot character "0" to "9"
  FramePayload payload{};
  std::uint8_t check = 0;
  std::uint8_t expectedCheck = 0;  // what its position calls for
  bool checkRight = false;
  std::optional<double> pauseBefore;  // silence before its "$" as received; none at the start of the stream
};

// A pause that the reads prove short: the byte after it came sooner than the
// schedule allows from the byte before it whose arrival is known best.
struct ShortPause {
  int frame = 0;      // 1 to 10 within its download
  int byte = 0;       // 1 to 10 within its frame: the byte the pause came before
  double stated = 0;  // 0.1 s or 0.01 s
  double atMost = 0;  // how long it lasted at most
};

// Bytes that made no frame: stray bytes, or a frame cut short.
struct LineDamage {
  double time = 0;
  std::string text;
};

struct DownloadVerdict {
  int download = 0;
  double startTime = 0;
  double endTime = 0;
  int slot = 0;  // of its frames (the first one with a right check byte)
  FramePayload payload{};
  std::string definition;  // the sentence definition in the operator's terms
  int framesSeen = 0;      // whole frames, damaged ones included
  bool consistent = false;  // ten frames, same slot and payload, every check byte right
  // The frames seen were right and the download simply ended after them:
  // the sender stopped, or the listening did.
  bool stopped = false;
  bool pausesJudged = true;  // false for a recording, which carries no arrival times
  std::vector<ShortPause> shortPauses;
  // The pauses not found short, by how large a shortfall below its stated
  // length could have passed unseen at each: under a whole byte pause
  // (tight), more (loose), or the whole pause (not judged: nothing showed
  // when the bytes around it arrived), at the download's start or later.
  int pausesTight = 0;
  double tightBound = 0;  // the largest shortfall that could pass at a tight one
  int pausesLoose = 0;
  double looseBound = 0;
  int pausesFirstUnjudged = 0;
  int pausesUnjudged = 0;
  std::vector<std::string> damage;
  bool pausesKept() const { return shortPauses.empty(); }
  bool good() const { return consistent && pausesKept() && damage.empty(); }
};

using DecoderEvent = std::variant<DecodedFrame, LineDamage, DownloadVerdict>;

class FrameDecoder {
 public:
  explicit FrameDecoder(DecoderTiming timing = {});

  // A byte that had arrived by TIME, no sooner than EARLIEST.
  void feed(std::uint8_t byte, double time, double earliest = unknownArrival);
  // The bytes of one read, stamped with the moment it returned, each
  // arrived no sooner than EARLIEST (link/pause_check.h's earliestArrival).
  void feedRead(std::string_view bytes, double time, double earliest = unknownArrival);
  // Nothing has arrived up to this time: ends what the silence ends.
  void quiet(double now);
  // End of the input: ends the frame and the download still open.
  void finish();
  // What was found since the last call, in the order it happened.
  std::vector<DecoderEvent> take();

 private:
  struct Arrival {
    std::uint8_t byte;
    double time;
    double earliest;
    std::uint64_t number;  // its place in the whole stream
  };
  // A byte of a run whose pauses are judged together, and where it stood.
  struct JudgedByte {
    TimedByte timed;
    int frame;  // 1 to 10 within its download
    int byte;   // 1 to 10 within its frame
  };
  struct OpenDownload {
    DownloadVerdict verdict;
    std::vector<DecodedFrame> frames;
    // Runs of bytes in an unbroken schedule: a stray byte or a frame cut
    // short between two frames ends one.
    std::vector<std::vector<JudgedByte>> runs;
    bool slotKnown = false;  // a frame with a right check byte has set slot and payload
    int missedFirst = 0;     // 1 when the download began with a repeated frame
  };

  void push(Arrival arrival, std::optional<double> previous);
  void frameComplete();
  // A "$" with a slot character after it, or last in frame_.
  bool mayStartFrameAt(std::size_t p) const;
  void resync(std::size_t next);
  void decideHeldFrame(std::uint8_t following);
  void acceptFrame();
  void cutShort(std::size_t length);
  void addStray(double time);
  void flushStray();
  void damage(double time, std::string text);
  void closeDownload();

  DecoderTiming timing_;
  std::vector<Arrival> frame_;  // the frame being collected, from its "$"
  std::optional<double> lastArrival_;
  std::uint64_t arrivals_ = 0;
  // The last byte of the open download's last run; the next frame's "$"
  // joins that run only when it came right after it in the stream.
  std::optional<std::uint64_t> judgedThrough_;
  // frame_ holds ten bytes with a wrong check byte and a "$" and slot
  // character inside them: the next byte tells where the next frame began.
  bool awaitingNext_ = false;
  std::optional<double> beforeFrame_;  // arrival of the byte before the frame being collected
  int stray_ = 0;
  double strayTime_ = 0;
  std::optional<OpenDownload> open_;
  std::vector<std::string> pendingDamage_;  // damage seen before the download it belongs to
  int pendingFragments_ = 0;                // frames cut short before that download
  int downloads_ = 0;
  std::vector<DecoderEvent> events_;
};

}  // namespace kz417
