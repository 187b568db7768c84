// kz417-fields: reads the NMEA 0183 sentences of a boat's bus and shows, for
// each data field, the definition that makes the KZ-417 display pick it.
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "fields/bus_input.h"
#include "fields/field_table.h"
#include "fields/live_block.h"
#include "fields/sentence_reader.h"
#include "fields/table_text.h"
#include "platform/linux/companion_program.h"

namespace kz417 {
namespace {

constexpr const char* usage =
    "Usage: kz417-fields [OPTION]... SOURCE\n"
    "Read the NMEA 0183 sentences of a boat's instruments and show, for each data\n"
    "field, its latest value, what it means, and the definition that makes the\n"
    "KZ-417 display pick it (\"SDDBT 3\", \"IIXDR C 2\"): put a memory location in\n"
    "front of a line and it is a line of a plan.\n"
    "\n"
    "SOURCE is a serial device on the bus (only read, never written), a file of\n"
    "recorded sentences, or \"-\" for standard input.\n"
    "\n"
    "  -b, --baud RATE      the device's speed: 4800 (default), 9600, 19200,\n"
    "                       38400, 57600 or 115200\n"
    "  -o, --once           print the table once at the end, not redrawn in place\n"
    "  -s, --seconds N      end after N seconds\n"
    "  -h, --help           show this help and exit\n"
    "  -V, --version        show the version and exit\n"
    "\n"
    "On a terminal the table is redrawn as sentences arrive until the input ends,\n"
    "N seconds have passed, or Ctrl-C. Otherwise it is printed once at the end.\n"
    "\n"
    "Exit status: 0 at the end of the input or after N seconds, 1 when the source\n"
    "cannot be opened or read, 2 for a wrong command line, 128+N when ended by\n"
    "signal N (Ctrl-C: 130).\n";

// How often a live table is drawn at most, and at least (for its ages).
constexpr double redrawGap = 0.2;
constexpr double ageRefresh = 1.0;

const option options[] = {
    {"baud", required_argument, nullptr, 'b'}, {"once", no_argument, nullptr, 'o'},
    {"seconds", required_argument, nullptr, 's'}, {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},    {nullptr, 0, nullptr, 0},
};
const CompanionProgram program{"kz417-fields", usage, "b:os:hV", options};

int wrongCommandLine(const std::string& message) { return kz417::wrongCommandLine(program, message); }

void writeAll(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

// The window's size now, as it may change between two draws.
void windowSize(int& rows, int& columns) {
  winsize size{};
  rows = 25;
  columns = 80;
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    rows = size.ws_row;
    columns = size.ws_col;
  }
}

void drawLive(LiveBlock& block, const std::vector<std::string>& lines) {
  int rows = 0;
  int columns = 0;
  windowSize(rows, columns);
  writeAll(block.redraw(lines, rows, columns));
}

int run(int argc, char** argv) {
  int baud = 4800;
  bool once = false;
  double seconds = 0;
  std::optional<int> finished;
  int option = 0;
  while ((option = nextOption(program, argc, argv, finished)) != -1) {
    switch (option) {
      case 'b': {
        char* end = nullptr;
        const long rate = std::strtol(optarg, &end, 10);
        if (end == optarg || *end != '\0' || rate > 1000000 || !BusInput::knownBaud(static_cast<int>(rate))) {
          return wrongCommandLine("--baud takes 4800, 9600, 19200, 38400, 57600 or 115200, not '" +
                                  std::string(optarg) + "'");
        }
        baud = static_cast<int>(rate);
        break;
      }
      case 'o':
        once = true;
        break;
      case 's': {
        char* end = nullptr;
        seconds = std::strtod(optarg, &end);
        if (end == optarg || *end != '\0' || !(seconds > 0 && seconds <= 86400)) {
          return wrongCommandLine("--seconds needs a number of seconds above 0, up to 86400, not '" +
                                  std::string(optarg) + "'");
        }
        break;
      }
      default:
        break;
    }
  }
  if (finished) return *finished;
  if (optind == argc) return wrongCommandLine("no SOURCE given");
  if (optind + 1 < argc) return wrongCommandLine("one SOURCE only, not '" + std::string(argv[optind + 1]) + "'");
  const std::string source = argv[optind];

  auto opened = BusInput::open(source, baud);
  if (auto* failed = std::get_if<std::string>(&opened)) {
    std::fprintf(stderr, "kz417-fields: %s\n", failed->c_str());
    return 1;
  }
  BusInput& input = std::get<BusInput>(opened);

  catchStopSignals();

  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  auto elapsed = [&] { return std::chrono::duration<double>(Clock::now() - start).count(); };

  const bool live = !once && isatty(STDOUT_FILENO) == 1;
  TableView view;
  view.source = source == "-" ? "standard input" : source;
  view.showAge = input.isDevice();
  SentenceReader reader;
  FieldTable table;
  LiveBlock block;
  double drawnAt = -ageRefresh;
  bool changed = true;

  auto takeSentences = [&] {
    const double now = elapsed();
    for (const ReadSentence& sentence : reader.take()) {
      table.add(sentence, now);
      changed = true;
    }
  };
  auto lines = [&] {
    view.now = elapsed();
    return tableLines(table, reader.counts(), view);
  };

  bool open = true;
  std::string bytes;
  while (open && stopSignal() == 0) {
    int timeout = 100;
    if (seconds > 0) {
      const double left = seconds - elapsed();
      if (left <= 0) break;
      timeout = std::clamp(static_cast<int>(left * 1000) + 1, 1, timeout);
    }
    bytes.clear();
    open = input.read(bytes, timeout);
    reader.feed(bytes);
    takeSentences();
    const double now = elapsed();
    if (live && ((changed && now - drawnAt >= redrawGap) || now - drawnAt >= ageRefresh)) {
      drawLive(block, lines());
      drawnAt = now;
      changed = false;
    }
  }
  // A recording's last line may lack its line ending; a device's last
  // sentence, cut off by the end of listening, is left out.
  if (!open && !input.error()) {
    reader.endOfInput();
    takeSentences();
  }
  if (live) {
    drawLive(block, lines());
  } else {
    std::string text;
    for (const std::string& line : lines()) text += line + "\n";
    writeAll(text);
  }
  if (input.error()) {
    std::fprintf(stderr, "kz417-fields: %s\n", input.error()->c_str());
    return 1;
  }
  if (stopSignal() != 0) return 128 + stopSignal();
  return 0;
}

}  // namespace
}  // namespace kz417

int main(int argc, char** argv) { return kz417::runCompanion(kz417::program, kz417::run, argc, argv); }
