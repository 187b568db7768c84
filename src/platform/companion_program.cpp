#include "platform/companion_program.h"

#include <getopt.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <system_error>
#include <string>
#include <vector>

#include "console/message_lines.h"
#include "console/program_names.h"
#include "link/link_fault.h"
#include "platform/serial_ports.h"
#include "platform/termination.h"
#include "platform/usage_texts.h"

namespace kz417 {
namespace {

constexpr std::size_t helpColumn = 23;  // where each row's words begin

// The option getopt_long stopped at: a long one as typed (getopt sets
// optopt to its letter too), a short one by its letter.
std::string optionName(char** argv) {
  const std::string word = argv[optind - 1];
  if (word.starts_with("--")) return word.substr(0, word.find('='));
  if (optopt != 0) return std::string("-") + static_cast<char>(optopt);
  return word;
}

// The rows of every program's table, after its own.
std::vector<CompanionOption> withHelpAndVersion(const std::vector<CompanionOption>& options) {
  std::vector<CompanionOption> all = options;
  all.push_back({"help", 'h', nullptr, "show this help and exit", nullptr});
  all.push_back({"version", 'V', nullptr, "show the version and exit", nullptr});
  return all;
}

// WORDS from column COLUMN on, broken between words within 80 columns
// (a parenthesis kept whole: "(default 0.003)" stays on one line), each line
// begun by LEFT on the first and by blanks after it.
std::string fitted(const std::string& left, const std::string& words, std::size_t column) {
  std::string kept = words;
  for (std::size_t open = kept.find('('); open != std::string::npos; open = kept.find('(', open + 1))
    std::replace(kept.begin() + static_cast<std::ptrdiff_t>(open),
                 kept.begin() + static_cast<std::ptrdiff_t>(std::min(kept.find(')', open), kept.size())), ' ',
                 unbrokenBlank);
  std::string text;
  for (const std::string& line : wrappedLines(kept, messageWidth - column))
    text += (text.empty() ? left : std::string(column, ' ')) + line + "\n";
  return text;
}

// "  -b, --baud RATE" and its words from the help column on; an option too
// long for the column stands on a line of its own.
std::string optionRow(const CompanionOption& option) {
  std::string left = std::string("  -") + option.letter + ", --" + option.name;
  if (option.argument != nullptr) left += std::string(" ") + option.argument;
  std::string text;
  if (left.size() + 2 > helpColumn) {
    text += left + "\n";
    left.clear();
  }
  left.resize(helpColumn, ' ');
  return text + fitted(left, option.help, helpColumn);
}

// Paragraphs, apart by blank lines, each fitted anew: the platform's words
// within them differ in length.
std::string fittedParagraphs(const std::string& text) {
  std::string result;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = std::min(text.find("\n\n", at), text.size());
    std::string paragraph = text.substr(at, end - at);
    std::replace(paragraph.begin(), paragraph.end(), '\n', ' ');
    if (paragraph.find_first_not_of(' ') == std::string::npos)
      result += "\n";
    else
      result += fitted("", paragraph, 0);
    if (end < text.size()) result += "\n";
    at = end + 2;
  }
  return result;
}

}  // namespace

std::string companionUsage(const CompanionProgram& program, const std::vector<CompanionOption>& options) {
  std::string text = program.usageStart;
  for (const CompanionOption& option : withHelpAndVersion(options)) text += optionRow(option);
  return text + "\n" + fittedParagraphs(program.usageEnd);
}

int wrongCommandLine(const CompanionProgram& program, const std::string& message) {
  tellFailure(program, message);
  std::fprintf(stderr, "Try '%s --help' for more information.\n", program.name);
  return 2;
}

void tellFailure(const CompanionProgram& program, const std::string& what) {
  std::fprintf(stderr, "%s\n", fittedMessage(std::string(program.name) + ": " + what).c_str());
}

bool flushOutput(const CompanionProgram& program) {
  errno = 0;
  if (std::fflush(stdout) == 0 && std::ferror(stdout) == 0) return true;
  const int error = errno;
  // Told once: what follows would fail alike.
  static bool told = false;
  if (!told) tellFailure(program, std::string("cannot write to standard output: ") + std::strerror(error != 0 ? error : EIO));
  told = true;
  return false;
}

CompanionSource companionSource(const std::string& word, const std::string& operand) {
  const auto opened = [](const std::string& path) { return CompanionSource{path, "", 0}; };
  if (word == "-") return opened(word);
  const NamedDevice meant = namedDevice(word);
  // A path, or a name this platform opens as it is given (COM3).
  if (meant.refusal.empty() && meant.device == word) return opened(word);
  std::error_code error;
  const bool fileHere = std::filesystem::exists(std::filesystem::symlink_status(word, error));
  if (!meant.refusal.empty()) {
    // COM3 in this folder is a file; another platform's path is no name.
    if (fileHere && word.find_first_of("/\\") == std::string::npos) return opened(word);
    return {"", operand + " " + shellQuote + word + shellQuote + ": " + meant.refusal, 2};
  }
  const bool deviceThere = std::filesystem::exists(meant.device, error);
  if (fileHere && deviceThere)
    return {"", shellQuote + word + shellQuote + " is both a file in this folder and the serial device " + meant.device + ": give ./" +
                    word + " for the file or " + meant.device + " for the device", 2};
  if (fileHere) return opened(word);
  if (!deviceThere)
    return {"", "There is no file " + word + " in this folder, and " +
                    linkFaultText(LinkFault(LinkFaultKind::DeviceMissing, meant.device),
                                  LinkFaultWording::ContinuingASentence),
            1};
  return opened(meant.device);
}

std::optional<int> readCompanionOptions(const CompanionProgram& program, const std::vector<CompanionOption>& options,
                                        int argc, char** argv, std::vector<std::string>& operands) {
  const std::vector<CompanionOption> all = withHelpAndVersion(options);
  // ":" first: a missing argument is told apart from an unknown option.
  std::string letters = ":";
  std::vector<option> longOptions;
  for (const CompanionOption& row : all) {
    letters += row.letter;
    if (row.argument != nullptr) letters += ':';
    longOptions.push_back({row.name, row.argument != nullptr ? required_argument : no_argument, nullptr, row.letter});
  }
  longOptions.push_back({nullptr, 0, nullptr, 0});

  opterr = 0;  // the messages are ours
  for (;;) {
    const int found = getopt_long(argc, argv, letters.c_str(), longOptions.data(), nullptr);
    if (found == -1) break;
    if (found == ':') return wrongCommandLine(program, "option '" + optionName(argv) + "' needs an argument");
    if (found == '?') return wrongCommandLine(program, "unknown option '" + optionName(argv) + "'");
    if (found == 'h') {
      std::fputs(companionUsage(program, options).c_str(), stdout);
      return flushOutput(program) ? 0 : 2;
    }
    if (found == 'V') {
      std::printf("%s %s\n", program.name, programVersion);
      return flushOutput(program) ? 0 : 2;
    }
    for (const CompanionOption& row : options) {
      if (row.letter != found) continue;
      const std::string problem = row.take(optarg != nullptr ? optarg : "");
      if (!problem.empty()) return wrongCommandLine(program, problem);
    }
  }
  operands.assign(argv + optind, argv + argc);
  return std::nullopt;
}

int tellRefusal(const CompanionProgram& program, const CompanionSource& source) {
  if (source.status == 2) return wrongCommandLine(program, source.refusal);
  tellFailure(program, source.refusal);
  return source.status;
}

void catchStopSignals() {
  installTerminationHandlers();
  // Nothing is typed into the companions: Ctrl-C and Ctrl-Break end them.
  breakEndsRun();
}

int stopSignal() { return terminationSignal().value_or(0); }

int runCompanion(const CompanionProgram& program, int (*run)(int, char**), int argc, char** argv) {
  try {
    return run(argc, argv);
  } catch (const std::exception& failure) {
    tellFailure(program, failure.what());
    return 1;
  }
}

}  // namespace kz417
