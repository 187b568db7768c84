// kz417-fields: reads the NMEA 0183 sentences of a boat's bus and shows, for
// each data field, the definition that makes the KZ-417 display pick it; or,
// with --plan, whether each planned memory location will show a value.
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "fields/field_table.h"
#include "fields/live_block.h"
#include "fields/plan_check.h"
#include "fields/sentence_reader.h"
#include "fields/table_text.h"
#include "plan/definition_list.h"
#include "platform/companion_program.h"
#include "platform/receiving_line.h"
#include "platform/text_files.h"
#include "platform/usage_texts.h"
#include "platform/view_terminal.h"

namespace kz417 {
namespace {

const std::string usage = std::string(
    "Usage: kz417-fields [OPTION]... SOURCE [SENTENCE]...\n"
    "  or:  kz417-fields --plan FILE [OPTION]... SOURCE\n"
    "Read the NMEA 0183 sentences of a boat's instruments and show, for each data\n"
    "field, its latest value, what it means, and the definition that makes the\n"
    "KZ-417 display pick it (\"SDDBT 3\", \"IIXDR C 2\"): put a memory location in\n"
    "front of a line and it is a line of a plan. SENTENCE words show only those\n"
    "addresses (SDDBT) or sentence types (DBT, from any talker).\n"
    "\n"
    "With --plan, show instead for each memory location of the plan (or record)\n"
    "the value the display will find on this bus, or why it will find none; with\n"
    "--seconds too, once at the end.\n"
    "\n") + fieldsSourceHelp +
    "\n"
    "  -b, --baud RATE      the device's speed: 4800 (default), 9600, 19200,\n"
    "                       38400, 57600 or 115200\n"
    "  -p, --plan FILE      check the definitions of a plan (or record) against\n"
    "                       the bus\n"
    "  -o, --once           print once at the end, not redrawn in place\n"
    "  -s, --seconds N      end after N seconds\n"
    "  -h, --help           show this help and exit\n"
    "  -V, --version        show the version and exit\n"
    "\n"
    "On a terminal the table is redrawn as sentences arrive until the input ends,\n"
    "N seconds have passed, or Ctrl-C; Up, Down, PgUp, PgDn, Home and End scroll\n"
    "it, and at the end it is printed whole. Otherwise it is printed once at the\n"
    "end.\n"
    "\n"
    "Exit status: 0 at the end of the input or after N seconds, 1 when the source\n"
    "cannot be opened or read, 2 for a wrong command line, " + fieldsEndedStatus +
    "With --plan: 0 when every planned location (PHLV\n"
    "aside) has a value, 1 when one has none or the source fails, 2 for a plan\n"
    "that cannot be read or is refused; Ctrl-C ends the check with its status.\n";

// How often a live view is drawn at most, and at least (for its ages).
constexpr double redrawGap = 0.2;
constexpr double ageRefresh = 1.0;

const option options[] = {
    {"baud", required_argument, nullptr, 'b'}, {"plan", required_argument, nullptr, 'p'},
    {"once", no_argument, nullptr, 'o'},       {"seconds", required_argument, nullptr, 's'},
    {"help", no_argument, nullptr, 'h'},       {"version", no_argument, nullptr, 'V'},
    {nullptr, 0, nullptr, 0},
};
const CompanionProgram program{"kz417-fields", usage.c_str(), "b:p:os:hV", options};

int wrongCommandLine(const std::string& message) { return kz417::wrongCommandLine(program, message); }

// A failure on standard error, within 80 columns as every line printed.
void tellFailure(const std::string& what) {
  std::vector<std::string> lines;
  appendFitted(lines, std::string(program.name) + ": " + what, 2, ' ');
  for (const std::string& line : lines) std::fprintf(stderr, "%s\n", line.c_str());
}

void writeAll(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

// A SENTENCE word in upper case, without the '$' or '!' it may be typed
// with; nothing when it can name no address.
std::optional<std::string> sentenceWord(std::string word) {
  if (!word.empty() && (word.front() == '$' || word.front() == '!')) word.erase(0, 1);
  if (word.size() < 3) return std::nullopt;
  for (char& letter : word) {
    if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
    if (!((letter >= 'A' && letter <= 'Z') || (letter >= '0' && letter <= '9'))) return std::nullopt;
  }
  return word;
}

// The plan's definitions by the very reader of kz417-download --plan.
std::variant<std::vector<SentenceDefinition>, std::string> readPlan(const std::string& path) {
  const TextFileRead plan = readTextFile(path, largestPlanSize);
  if (!plan.read()) return plan.problem;
  DefinitionList list = readPlanText(plan.text, path);
  if (!list.refusal.empty()) return list.refusal;
  if (list.definitions.empty()) return path + " holds no definition to check";
  return std::move(list.definitions);
}

int run(int argc, char** argv) {
  int baud = 4800;
  bool once = false;
  double seconds = 0;
  std::optional<std::string> planFile;
  std::optional<int> finished;
  int option = 0;
  while ((option = nextOption(program, argc, argv, finished)) != -1) {
    switch (option) {
      case 'b': {
        char* end = nullptr;
        const long rate = std::strtol(optarg, &end, 10);
        if (end == optarg || *end != '\0' || rate > 1000000 || !knownReceivingBaud(static_cast<int>(rate))) {
          return wrongCommandLine("--baud takes 4800, 9600, 19200, 38400, 57600 or 115200, not '" +
                                  std::string(optarg) + "'");
        }
        baud = static_cast<int>(rate);
        break;
      }
      case 'p':
        planFile = optarg;
        break;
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
  const std::string source = argv[optind];
  TableView view;
  for (int word = optind + 1; word < argc; ++word) {
    if (planFile) return wrongCommandLine("one SOURCE only with --plan, not '" + std::string(argv[word]) + "'");
    const auto named = sentenceWord(argv[word]);
    if (!named) {
      return wrongCommandLine("'" + std::string(argv[word]) +
                              "' names no address (SDDBT) or sentence type (DBT) to show");
    }
    view.only.push_back(*named);
  }

  std::vector<SentenceDefinition> plan;
  if (planFile) {
    auto read = readPlan(*planFile);
    if (auto* refused = std::get_if<std::string>(&read)) {
      tellFailure(*refused);
      return 2;
    }
    plan = std::move(std::get<0>(read));
  }

  auto opened = ReceivingLine::open(source, baud, "the bus");
  if (auto* failed = std::get_if<std::string>(&opened)) {
    tellFailure(*failed);
    return 1;
  }
  ReceivingLine& input = std::get<ReceivingLine>(opened);

  catchStopSignals();

  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  auto elapsed = [&] { return std::chrono::duration<double>(Clock::now() - start).count(); };

  // A timed check is a step of a script: its answer comes once, at the end.
  const bool drawnInPlace = !once && !(planFile && seconds > 0);
  const std::unique_ptr<ViewTerminal> terminal = drawnInPlace ? ViewTerminal::open(source == "-") : nullptr;
  const bool live = terminal != nullptr;
  view.source = source == "-" ? "standard input" : source;
  view.showAge = input.carriesArrivalTimes();
  PlanView planView;
  if (planFile) {
    planView.plan = *planFile;
    planView.source = view.source;
    planView.device = input.carriesArrivalTimes();
  }
  SentenceReader reader;
  FieldTable table;
  LiveBlock block(live && terminal->readsKeys());
  double drawnAt = -ageRefresh;
  bool changed = true;

  // Only what is shown is kept, so that a bound on the table never drops
  // a sentence named or planned for others of a busy bus.
  auto wanted = [&](const std::string& address) {
    if (planFile) return concernsPlan(plan, address);
    return shownIn(view, address);
  };
  auto takeSentences = [&] {
    const double now = elapsed();
    for (const ReadSentence& sentence : reader.take()) {
      if (!wanted(sentence.address)) continue;
      table.add(sentence, now);
      changed = true;
    }
  };
  auto planCheck = [&] {
    planView.listened = elapsed();
    return checkPlan(plan, table, reader.counts(), planView);
  };
  auto lines = [&] {
    if (planFile) return planCheck().lines;
    view.now = elapsed();
    return tableLines(table, reader.counts(), view);
  };
  auto drawLive = [&] { terminal->write(block.redraw(lines(), terminal->rows(), terminal->columns())); };

  bool open = true;
  std::string bytes;
  while (open && stopSignal() == 0) {
    // Keys are looked at between two reads of the bus.
    int timeout = live && terminal->readsKeys() ? 50 : 100;
    if (seconds > 0) {
      const double left = seconds - elapsed();
      if (left <= 0) break;
      timeout = std::clamp(static_cast<int>(left * 1000) + 1, 1, timeout);
    }
    bytes.clear();
    open = input.read(bytes, timeout);
    reader.feed(bytes);
    takeSentences();
    if (!live) continue;
    bool scrolled = false;
    for (Key key : terminal->keys()) scrolled = block.scroll(key) || scrolled;
    const double now = elapsed();
    if (scrolled || (changed && now - drawnAt >= redrawGap) || now - drawnAt >= ageRefresh) {
      drawLive();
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
  // The whole of it at the end, as plain lines: on a terminal in place of
  // the view, which shows only a window's worth.
  std::string text = live ? block.erase() : std::string();
  for (const std::string& line : lines()) text += line + "\n";
  if (live)
    terminal->write(text);
  else
    writeAll(text);
  if (input.error()) {
    tellFailure(*input.error());
    return 1;
  }
  if (planFile) {
    // Ctrl-C is how a live check ends: its status is the check's.
    if (stopSignal() != 0 && stopSignal() != SIGINT) return 128 + stopSignal();
    return planCheck().everyValue ? 0 : 1;
  }
  if (stopSignal() != 0) return 128 + stopSignal();
  return 0;
}

}  // namespace
}  // namespace kz417

int main(int argc, char** argv) { return kz417::runCompanion(kz417::program, kz417::run, argc, argv); }
