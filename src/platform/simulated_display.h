#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

#include "link/frame_decoder.h"
#include "platform/receiving_line.h"

namespace kz417 {

// A stand-in for the KZ-417 on the line ReceivingLine::openPseudoTerminal
// makes (a pseudo-terminal on Linux, a named pipe on Windows): the tool
// sends to its path as to a serial device, and a listener of its own
// decodes what arrives. The listener runs beside the dialogue, which it never touches;
// what it found is read only after it has stopped.
class SimulatedDisplay {
 public:
  static std::variant<std::unique_ptr<SimulatedDisplay>, std::string> start();
  ~SimulatedDisplay();
  SimulatedDisplay(const SimulatedDisplay&) = delete;
  SimulatedDisplay& operator=(const SimulatedDisplay&) = delete;

  // The serial device that COM1 and COM2 lead to.
  const std::string& path() const { return line_.path(); }

  // Stops listening, once what is still on its way has been read, and
  // returns the downloads received, in order.
  std::vector<DownloadVerdict> stop();

  // The verdict on the latest download as a terminal title, once after it
  // was judged; nothing when no new one came. Safe beside the listener.
  std::optional<std::string> takeTitle();

 private:
  explicit SimulatedDisplay(ReceivingLine line) : line_(std::move(line)) {}
  void listen();
  // One read's bytes to the decoder; false once the line has ended.
  bool receive();

  ReceivingLine line_;
  // The stand-in shares the processor with the tool it listens to, and a
  // pseudo-terminal's own hand-over of a byte may lag when the machine is
  // busy, which no read shows: a wide tolerance, as kz417-monitor's tests
  // give it on a loaded machine.
  FrameDecoder decoder_{DecoderTiming{.tolerance = 0.009}};
  std::atomic<bool> stopping_{false};
  std::thread listener_;
  std::vector<DownloadVerdict> verdicts_;
  std::mutex titleMutex_;
  std::optional<std::string> title_;  // not yet taken
};

// What the stand-in display made of a download, short enough for a title:
// "stand-in display: Good", or what kept it from showing "Good".
std::string standInTitle(const DownloadVerdict& verdict);

// What the stand-in received, download by download, for standard output.
std::string simulationReport(const std::vector<DownloadVerdict>& verdicts);

}  // namespace kz417
