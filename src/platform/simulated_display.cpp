/*
 * Plays the display's part in a simulated run: a listener thread reads the line, feeds a frame
 * decoder and collects the verdicts on the downloads. The line is opened before the thread starts,
 * so path() can be used as soon as start() succeeds. While the thread runs, it shares with the
 * dialogue the latest title, under a mutex, and an atomic stop flag. stop() joins the thread
 * before it touches the decoder and the verdicts, which is why those need no lock.
 */
#include "platform/simulated_display.h"

#include <utility>

#include "link/decoder_report.h"
#include "link/download_frame.h"
#include "platform/termination.h"

namespace kz417 {

std::variant<std::unique_ptr<SimulatedDisplay>, std::string> SimulatedDisplay::start() {
  auto opened = ReceivingLine::openPseudoTerminal();
  if (auto* failed = std::get_if<std::string>(&opened)) return "Cannot start the stand-in display: " + *failed;
  // The listener keeps a raw pointer, which stays good when the unique_ptr passes to the caller
  // because the object itself does not move.
  std::unique_ptr<SimulatedDisplay> display(new SimulatedDisplay(std::move(std::get<ReceivingLine>(opened))));
  // Stop signals are for the dialogue's thread, whose waits look for them.
  display->listener_ = startThreadBesideTheRun([raw = display.get()] { raw->listen(); });
  return display;
}

SimulatedDisplay::~SimulatedDisplay() {
  if (listener_.joinable()) stop();
}

bool SimulatedDisplay::receive() {
  std::string bytes;
  ReadMoments moments;
  const bool open = line_.read(bytes, 50, &moments);
  // A pseudo-terminal adds no latency of its own.
  if (!bytes.empty()) decoder_.feedRead(bytes, moments.stamp, earliestArrival(moments, {0, line_.wakeUp()}));
  decoder_.quiet(line_.now());
  return open;
}

void SimulatedDisplay::listen() {
  // Read promptly, as kz417-monitor does.
  ReceivingLine::readAtRealTimePriority();
  line_.measureWakeUp();
  // Each read waits at most 50 ms for bytes, so a stop is noticed soon even on a silent line.
  while (!stopping_.load() && receive()) {
    for (DecoderEvent& event : decoder_.take()) {
      auto* verdict = std::get_if<DownloadVerdict>(&event);
      if (verdict == nullptr) continue;
      {
        // The title is made before the verdict is moved away below. One not yet taken is
        // overwritten, so the latest download wins.
        const std::lock_guard<std::mutex> lock(titleMutex_);
        title_ = standInTitle(*verdict);
      }
      verdicts_.push_back(std::move(*verdict));
    }
  }
}

std::optional<std::string> SimulatedDisplay::takeTitle() {
  const std::lock_guard<std::mutex> lock(titleMutex_);
  return std::exchange(title_, std::nullopt);
}

std::string standInTitle(const DownloadVerdict& verdict) {
  const std::string display = "stand-in display: ";
  if (verdict.good()) return display + "Good";
  // The first of what went wrong, in the order the report tells it.
  std::string wrong;
  // Three short pauses in an otherwise complete and consistent download give "no Good (3 pauses
  // too short)".
  if (verdict.framesSeen != framesPerDownload)
    wrong = std::to_string(verdict.framesSeen) + " of " + std::to_string(framesPerDownload) + " frames";
  else if (!verdict.consistent)
    wrong = "frames not consistent";
  else if (!verdict.pausesKept())
    wrong = verdict.shortPauses.size() == 1 ? "a pause too short" : std::to_string(verdict.shortPauses.size()) + " pauses too short";
  else if (!verdict.damage.empty())
    wrong = verdict.damage.front();
  return display + "no Good (" + wrong + ")";
}

std::vector<DownloadVerdict> SimulatedDisplay::stop() {
  stopping_.store(true);
  // The last read below must come after the join, or two threads would use the line and the
  // decoder at once.
  if (listener_.joinable()) listener_.join();
  // Bytes written just before the end may still be on their way through the
  // pseudo-terminal.
  receive();
  decoder_.finish();
  for (DecoderEvent& event : decoder_.take()) {
    if (auto* verdict = std::get_if<DownloadVerdict>(&event)) verdicts_.push_back(std::move(*verdict));
  }
  return std::exchange(verdicts_, {});
}

std::string simulationReport(const std::vector<DownloadVerdict>& verdicts) {
  if (verdicts.empty()) return "The stand-in display received nothing.\n";
  std::string text = "The stand-in display received " + std::to_string(verdicts.size()) +
                     (verdicts.size() == 1 ? " download:\n" : " downloads:\n");
  for (const DownloadVerdict& verdict : verdicts) {
    text += '\n';
    text += describeVerdict(verdict);
  }
  return text;
}

}  // namespace kz417
