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

#include "console/program_names.h"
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

const CompanionProgram program{
    fieldsProgramName,
    std::string("Usage: kz417-fields [OPTION]... SOURCE [SENTENCE]...\n"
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
                "\n") +
        fieldsSourceHelp + "\n",
    std::string("On a terminal the table is redrawn as sentences arrive until the input ends,\n"
                "N seconds have passed, or Ctrl-C; Up, Down, PgUp, PgDn, Home and End scroll\n"
                "it, and at the end it is printed whole. Otherwise it is printed once at the\n"
                "end.\n"
                "\n"
                "Exit status: 0 at the end of the input or after N seconds, 1 when the source\n"
                "cannot be opened or read, 2 for a wrong command line or output that cannot\n"
                "be written, ") +
        fieldsEndedStatus +
        "With --plan: 0 when every planned location (PHLV\n"
        "aside) has a value, 1 when one has none or the source fails, 2 for a plan\n"
        "that cannot be read or is refused; Ctrl-C ends the check with its status.\n",
};

// How often a live view is drawn at most, and at least (for its ages).
constexpr double redrawGap = 0.2;
constexpr double ageRefresh = 1.0;

int wrongCommandLine(const std::string& message) { return kz417::wrongCommandLine(program, message); }

// A failure on standard error, within 80 columns as every line printed.
void tellFailure(const std::string& what) { kz417::tellFailure(program, what); }

// Standard output in one go; false, with the failure told, when it could
// not be written.
bool writeAll(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  return flushOutput(program);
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
  // A record's lines left out as cut short are said, as kz417-download says
  // them: nothing of a plan is passed over without a word.
  for (const std::string& note : list.notes) tellFailure(note);
  if (!list.refusal.empty()) return list.refusal;
  if (list.definitions.empty()) return path + " holds no definition to check";
  return std::move(list.definitions);
}

// The speeds a device can be read at, "4800, 9600, ... or 115200"; the
// first is the default.
std::string speedsText(const char* afterDefault) {
  std::string text;
  for (std::size_t i = 0; i < receivingBaudRates.size(); ++i) {
    if (i > 0) text += i + 1 == receivingBaudRates.size() ? " or " : ", ";
    text += std::to_string(receivingBaudRates[i]);
    if (i == 0) text += afterDefault;
  }
  return text;
}

// What the command line asks for.
struct FieldsOptions {
  int baud = receivingBaudRates.front();
  bool once = false;
  double seconds = 0;  // 0: no end of its own
  std::optional<std::string> planFile;
  std::string source;
  std::vector<std::string> only;  // the SENTENCE words
};

std::vector<CompanionOption> optionTable(FieldsOptions& options) {
  return {
      {"baud", 'b', "RATE", "the device's speed: " + speedsText(" (default)"),
       [&](const std::string& text) {
         char* end = nullptr;
         const long rate = std::strtol(text.c_str(), &end, 10);
         if (end == text.c_str() || *end != '\0' || rate > 1000000 || !knownReceivingBaud(static_cast<int>(rate)))
           return "--baud takes " + speedsText("") + ", not '" + text + "'";
         options.baud = static_cast<int>(rate);
         return std::string();
       }},
      {"plan", 'p', "FILE", "check the definitions of a plan (or record) against the bus",
       [&](const std::string& file) {
         options.planFile = file;
         return std::string();
       }},
      {"once", 'o', nullptr, "print once at the end, not redrawn in place",
       [&](const std::string&) {
         options.once = true;
         return std::string();
       }},
      {"seconds", 's', "N", "end after N seconds",
       [&](const std::string& text) {
         char* end = nullptr;
         options.seconds = std::strtod(text.c_str(), &end);
         if (end == text.c_str() || *end != '\0' || !(options.seconds > 0 && options.seconds <= 86400))
           return "--seconds needs a number of seconds above 0, up to 86400, not '" + text + "'";
         return std::string();
       }},
  };
}

// The options, the SOURCE and the SENTENCE words; nothing when the command
// line ends the program, with FINISHED its status.
std::optional<FieldsOptions> readOptions(int argc, char** argv, int& finished) {
  FieldsOptions options;
  std::vector<std::string> operands;
  if (auto status = readCompanionOptions(program, optionTable(options), argc, argv, operands)) {
    finished = *status;
    return std::nullopt;
  }
  if (operands.empty()) {
    finished = wrongCommandLine("no SOURCE given");
    return std::nullopt;
  }
  for (std::size_t word = 1; word < operands.size(); ++word) {
    if (options.planFile) {
      finished = wrongCommandLine("one SOURCE only with --plan, not '" + operands[word] + "'");
      return std::nullopt;
    }
    const auto named = sentenceWord(operands[word]);
    if (!named) {
      finished = wrongCommandLine("'" + operands[word] + "' names no address (SDDBT) or sentence type (DBT) to show");
      return std::nullopt;
    }
    options.only.push_back(*named);
  }
  const CompanionSource source = companionSource(operands.front(), "SOURCE");
  if (!source.refusal.empty()) {
    finished = tellRefusal(program, source);
    return std::nullopt;
  }
  options.source = source.path;
  return options;
}

// One listening to the bus, from the opened source to the last print: what
// is read, kept, and shown.
class Listening {
 public:
  Listening(const FieldsOptions& options, std::vector<SentenceDefinition> plan, ReceivingLine& input)
      : options_(options), plan_(std::move(plan)), input_(input) {
    // A timed check is a step of a script: its answer comes once, at the end.
    const bool drawnInPlace = !options.once && !(options.planFile && options.seconds > 0);
    if (drawnInPlace) terminal_ = ViewTerminal::open(options.source == "-");
    block_ = LiveBlock(live() && terminal_->readsKeys());
    view_.only = options.only;
    view_.source = options.source == "-" ? "standard input" : options.source;
    view_.showAge = input.carriesArrivalTimes();
    if (options.planFile) {
      planView_.plan = *options.planFile;
      planView_.source = view_.source;
      planView_.device = input.carriesArrivalTimes();
    }
  }

  // Until the input ends, the time is up or a stop signal comes; a live
  // view redrawn on the way.
  void listen() {
    bool open = true;
    std::string bytes;
    while (open && stopSignal() == 0) {
      // Keys are looked at between two reads of the bus.
      int timeout = live() && terminal_->readsKeys() ? 50 : 100;
      if (options_.seconds > 0) {
        const double left = options_.seconds - elapsed();
        if (left <= 0) break;
        timeout = std::clamp(static_cast<int>(left * 1000) + 1, 1, timeout);
      }
      bytes.clear();
      open = input_.read(bytes, timeout);
      reader_.feed(bytes);
      takeSentences();
      if (live()) redrawWhenDue();
    }
    // A recording's last line may lack its line ending; a device's last
    // sentence, cut off by the end of listening, is left out.
    if (!open && !input_.error()) {
      reader_.endOfInput();
      takeSentences();
    }
  }

  // The whole of it at the end, as plain lines: on a terminal in place of
  // the view, which shows only a window's worth. False when it could not
  // be written.
  bool printAll() {
    std::string text = live() ? block_.erase() : std::string();
    for (const std::string& line : lines()) text += line + "\n";
    if (!live()) return writeAll(text);
    terminal_->write(text);
    return true;
  }

  // The exit status once it has all been printed.
  int status() {
    if (input_.error()) {
      tellFailure(*input_.error());
      return 1;
    }
    if (options_.planFile) {
      // Ctrl-C is how a live check ends: its status is the check's.
      if (stopSignal() != 0 && stopSignal() != SIGINT) return 128 + stopSignal();
      return planCheck().everyValue ? 0 : 1;
    }
    if (stopSignal() != 0) return 128 + stopSignal();
    return 0;
  }

 private:
  using Clock = std::chrono::steady_clock;

  bool live() const { return terminal_ != nullptr; }
  double elapsed() const { return std::chrono::duration<double>(Clock::now() - start_).count(); }

  // Only what is shown is kept, so that a bound on the table never drops
  // a sentence named or planned for others of a busy bus.
  bool wanted(const std::string& address) const {
    if (options_.planFile) return concernsPlan(plan_, address);
    return shownIn(view_, address);
  }

  void takeSentences() {
    const double now = elapsed();
    for (const ReadSentence& sentence : reader_.take()) {
      if (!wanted(sentence.address)) continue;
      table_.add(sentence, now);
      changed_ = true;
    }
  }

  PlanCheck planCheck() {
    planView_.listened = elapsed();
    return checkPlan(plan_, table_, reader_.counts(), planView_);
  }

  std::vector<std::string> lines() {
    if (options_.planFile) return planCheck().lines;
    view_.now = elapsed();
    return tableLines(table_, reader_.counts(), view_);
  }

  // After a scroll key, a change not shown for a while, or to age the ages.
  void redrawWhenDue() {
    bool scrolled = false;
    for (Key key : terminal_->keys()) scrolled = block_.scroll(key) || scrolled;
    const double now = elapsed();
    if (scrolled || (changed_ && now - drawnAt_ >= redrawGap) || now - drawnAt_ >= ageRefresh) {
      terminal_->write(block_.redraw(lines(), terminal_->rows(), terminal_->columns()));
      drawnAt_ = now;
      changed_ = false;
    }
  }

  const FieldsOptions& options_;
  const std::vector<SentenceDefinition> plan_;
  ReceivingLine& input_;
  std::unique_ptr<ViewTerminal> terminal_;
  const Clock::time_point start_ = Clock::now();
  TableView view_;
  PlanView planView_;
  SentenceReader reader_;
  FieldTable table_;
  LiveBlock block_{false};
  double drawnAt_ = -ageRefresh;
  bool changed_ = true;
};

int run(int argc, char** argv) {
  int finished = 0;
  const std::optional<FieldsOptions> options = readOptions(argc, argv, finished);
  if (!options) return finished;

  std::vector<SentenceDefinition> plan;
  if (options->planFile) {
    auto read = readPlan(*options->planFile);
    if (auto* refused = std::get_if<std::string>(&read)) {
      tellFailure(*refused);
      return 2;
    }
    plan = std::move(std::get<0>(read));
  }

  auto opened = ReceivingLine::open(options->source, options->baud, "the bus");
  if (auto* failed = std::get_if<std::string>(&opened)) {
    tellFailure(*failed);
    return 1;
  }
  catchStopSignals();

  Listening listening(*options, std::move(plan), std::get<ReceivingLine>(opened));
  listening.listen();
  if (!listening.printAll()) return 2;
  return listening.status();
}

}  // namespace
}  // namespace kz417

int main(int argc, char** argv) { return kz417::runCompanion(kz417::program, kz417::run, argc, argv); }
