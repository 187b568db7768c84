// kz417-monitor: listens where the display would, on a serial device or a
// pseudo-terminal, and tells what arrived: one line per frame, a verdict per
// download.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "console/program_names.h"
#include "link/decoder_report.h"
#include "link/frame_decoder.h"
#include "link/pause_check.h"
#include "link/serial_port.h"
#include "platform/companion_program.h"
#include "platform/receiving_line.h"
#include "platform/usage_texts.h"

namespace kz417 {
namespace {

const CompanionProgram program{
    monitorProgramName,
    std::string("Usage: kz417-monitor [OPTION]... DEVICE\n"
                "  or:  kz417-monitor [OPTION]... --pty\n"
                "Listen on the download line where the KZ-417 display would, and tell what\n"
                "arrives: one line per frame, and a verdict per download once the line has\n"
                "been quiet for a while.\n"
                "\n") +
        monitorDeviceHelp + "\n",
    std::string("Exit status: 0 at the end of the input or after N good downloads, 1 when the\n"
                "device cannot be opened or read, 2 for a wrong command line or output that\n"
                "cannot be written, ") +
        monitorEndedStatus,
};

int wrongCommandLine(const std::string& message) { return kz417::wrongCommandLine(program, message); }

// What the command line asks for.
struct MonitorOptions {
  bool pty = false;
  bool quiet = false;
  DecoderTiming timing;
  long downloads = 0;  // 0: no end of its own
  std::string device;
};

// Seconds above 0 and below an hour.
bool parseSeconds(const std::string& text, double& value) {
  char* end = nullptr;
  value = std::strtod(text.c_str(), &end);
  return end != text.c_str() && *end == '\0' && value > 0 && value < 3600;
}

std::vector<CompanionOption> optionTable(MonitorOptions& options) {
  return {
      {"pty", 'p', nullptr, monitorPtyHelp,
       [&](const std::string&) {
         options.pty = true;
         return std::string();
       }},
      {"gap", 'g', "SECONDS", "quiet time that ends a download (default 0.5)",
       [&](const std::string& text) {
         if (!parseSeconds(text, options.timing.downloadGap) || options.timing.downloadGap < 0.2)
           return "--gap needs a number of seconds from 0.2 on, not '" + text + "'";
         return std::string();
       }},
      {"downloads", 'n', "N", "end after N downloads; exit 3 if one was not good",
       [&](const std::string& text) {
         char* end = nullptr;
         options.downloads = std::strtol(text.c_str(), &end, 10);
         if (end == text.c_str() || *end != '\0' || options.downloads < 1 || options.downloads > 1000000)
           return "--downloads needs a whole number from 1 on, not '" + text + "'";
         return std::string();
       }},
      {"tolerance", 't', "SECONDS",
       "how much shorter than stated a pause may seem and still count as kept, for the jitter of arrival "
       "times (default 0.003)",
       [&](const std::string& text) {
         if (!parseSeconds(text, options.timing.tolerance) || options.timing.tolerance > 0.009)
           return "--tolerance needs a number of seconds above 0 and below 0.01, not '" + text + "'";
         return std::string();
       }},
      {"quiet", 'q', nullptr, "print the verdicts only, not every frame",
       [&](const std::string&) {
         options.quiet = true;
         return std::string();
       }},
  };
}

// The options, and the one DEVICE or --pty; nothing when the command line
// ends the program, with FINISHED its status.
std::optional<MonitorOptions> readOptions(int argc, char** argv, int& finished) {
  MonitorOptions options;
  std::vector<std::string> operands;
  if (auto status = readCompanionOptions(program, optionTable(options), argc, argv, operands)) {
    finished = *status;
    return std::nullopt;
  }
  std::string refusal;
  if (options.pty && !operands.empty())
    refusal = "--pty and a DEVICE: give one of them";
  else if (!options.pty && operands.empty())
    refusal = "no DEVICE given, and no --pty";
  else if (operands.size() > 1)
    refusal = "one DEVICE only, not '" + operands[1] + "'";
  if (!refusal.empty()) {
    finished = wrongCommandLine(refusal);
    return std::nullopt;
  }
  if (options.pty) return options;
  const CompanionSource source = companionSource(operands.front(), "DEVICE");
  if (!source.refusal.empty()) {
    finished = tellRefusal(program, source);
    return std::nullopt;
  }
  options.device = source.path;
  return options;
}

// Where the system shows no latency timer for a serial device, the verdict
// takes one this long: common USB adapters' own, and more than a built-in
// port's receive timeout at 4800 baud.
constexpr int assumedLatencyMilliseconds = 16;

// What a serial device's receive path adds to the arrival times, as far as
// the system shows it, and what the verdict takes where it shows nothing.
std::string receiveLatencyText(const std::optional<LatencyTimer>& timer) {
  if (!timer) {
    return "The system shows no latency timer for this device: the verdict assumes one of " +
           std::to_string(assumedLatencyMilliseconds) + " ms.";
  }
  const int milliseconds = timer->milliseconds;
  std::string text = "The adapter's latency timer is " + std::to_string(milliseconds) + " ms (" + timer->setting + ").";
  if (milliseconds > 1) text += " For monitoring, 1 ms judges pauses more finely: " + timer->lowering;
  return text;
}

// How promptly the monitor reads, as it measured it: what a byte read alone
// may have waited for it.
std::string wakeUpText(double wakeUp, bool realTime) {
  char measured[32];
  std::snprintf(measured, sizeof measured, "%.1f ms", std::ceil(wakeUp * 1e4) / 10);
  return std::string("The monitor reads at ") + (realTime ? "real-time" : "normal") +
         " priority and wakes within " + measured + " of a byte, as measured.";
}

// What the receive path adds between a byte's arrival and its read, where
// the verdict takes it from.
ReceivePath receivePath(const ReceivingLine& line, bool pty) {
  ReceivePath path;
  if (pty) return path;
  const int latency = line.latencyTimer() ? line.latencyTimer()->milliseconds : assumedLatencyMilliseconds;
  path.latency = latency / 1000.0;
  return path;
}

int run(int argc, char** argv) {
  int finished = 0;
  const std::optional<MonitorOptions> read = readOptions(argc, argv, finished);
  if (!read) return finished;
  const MonitorOptions& options = *read;
  const bool quiet = options.quiet;
  DecoderTiming timing = options.timing;
  const long downloads = options.downloads;

  auto opened = options.pty
                    ? ReceivingLine::openPseudoTerminal()
                    : ReceivingLine::open(options.device, static_cast<int>(lineRateBaud), "the download line");
  if (auto* failed = std::get_if<std::string>(&opened)) {
    tellFailure(program, *failed);
    return 1;
  }
  ReceivingLine& line = std::get<ReceivingLine>(opened);
  timing.arrivalTimes = line.carriesArrivalTimes();

  catchStopSignals();
  // Read promptly: each byte read alone is trusted to have arrived within
  // the reader's measured wake-up of its stamp.
  bool realTime = false;
  if (line.carriesArrivalTimes()) {
    realTime = ReceivingLine::readAtRealTimePriority();
    line.measureWakeUp();
  }
  ReceivePath path = receivePath(line, options.pty);

  if (options.pty) {
    std::printf("Listening on %s\n", line.path().c_str());
  } else {
    std::printf("Listening on %s\n", line.path() == "-" ? "standard input" : line.path().c_str());
    if (line.carriesArrivalTimes()) std::printf("%s\n", fitLine(receiveLatencyText(line.latencyTimer()), 2).c_str());
  }
  if (line.carriesArrivalTimes() && std::isfinite(line.wakeUp())) {
    std::printf("%s\n", fitLine(wakeUpText(line.wakeUp(), realTime), 2).c_str());
  }
  // Each line as soon as it is told, for whoever reads along through a
  // pipe (Windows' C library buffers a "line buffered" stream whole).
  if (!flushOutput(program)) return 2;

  FrameDecoder decoder(timing);
  long verdicts = 0;
  bool allGood = true;
  bool open = true;
  // Frame times are told from the start of listening.
  double start = -1;
  auto print = [&] {
    for (const DecoderEvent& event : decoder.take()) {
      if (const auto* frame = std::get_if<DecodedFrame>(&event)) {
        if (start < 0) start = frame->time;
        if (!quiet) {
          DecodedFrame shown = *frame;
          shown.time -= start;
          std::printf("%s\n", describeFrame(shown).c_str());
        }
      } else if (const auto* damage = std::get_if<LineDamage>(&event)) {
        if (start < 0) start = damage->time;
        if (!quiet) {
          LineDamage shown = *damage;
          shown.time -= start;
          std::printf("%s\n", describeDamage(shown).c_str());
        }
      } else {
        const auto& verdict = std::get<DownloadVerdict>(event);
        std::printf("%s", describeVerdict(verdict).c_str());
        ++verdicts;
        allGood = allGood && verdict.good();
      }
    }
    return flushOutput(program);
  };
  bool written = true;
  while (written && open && stopSignal() == 0 && (downloads == 0 || verdicts < downloads)) {
    std::string bytes;
    ReadMoments moments;
    open = line.read(bytes, 100, &moments);
    path.wakeUp = line.wakeUp();
    if (!bytes.empty()) decoder.feedRead(bytes, moments.stamp, earliestArrival(moments, path));
    decoder.quiet(line.now());
    written = print();
  }
  // What could not be told is the end.
  if (!written) return 2;
  decoder.finish();
  if (!print()) return 2;
  if (line.error()) {
    tellFailure(program, *line.error());
    return 1;
  }
  if (stopSignal() != 0) return 128 + stopSignal();
  if (downloads > 0 && !allGood) return 3;
  return 0;
}

}  // namespace
}  // namespace kz417

int main(int argc, char** argv) { return kz417::runCompanion(kz417::program, kz417::run, argc, argv); }
