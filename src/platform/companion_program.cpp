#include "platform/companion_program.h"

#include <getopt.h>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "platform/termination.h"

namespace kz417 {
namespace {

constexpr std::size_t helpColumn = 23;  // where each row's words begin
constexpr std::size_t widest = 79;      // a --help line, within 80 columns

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

// "  -b, --baud RATE" and its words from the help column on, broken between
// words (a parenthesis kept whole); an option too long for the column stands on a line of its own.
std::string optionRow(const CompanionOption& option) {
  std::string left = std::string("  -") + option.letter + ", --" + option.name;
  if (option.argument != nullptr) left += std::string(" ") + option.argument;
  std::string text;
  if (left.size() + 2 > helpColumn) {
    text += left + "\n";
    left.clear();
  }
  left.resize(helpColumn, ' ');
  std::string line = left;
  std::size_t at = 0;
  const std::string& words = option.help;
  while (at < words.size()) {
    // A word, or a parenthesis whole: "(default 0.003)" stays on one line.
    std::size_t end = std::min(words.find(' ', at), words.size());
    if (words[at] == '(' && words.substr(at, end - at).find(')') == std::string::npos)
      end = std::min(words.find(' ', words.find(')', at)), words.size());
    const std::string word = words.substr(at, end - at);
    at = end + 1;
    if (line.size() > helpColumn && line.size() + 1 + word.size() > widest) {
      text += line + "\n";
      line = std::string(helpColumn, ' ');
    }
    if (line.size() > helpColumn) line += ' ';
    line += word;
  }
  return text + line + "\n";
}

}  // namespace

std::string companionUsage(const CompanionProgram& program, const std::vector<CompanionOption>& options) {
  std::string text = program.usageStart;
  for (const CompanionOption& option : withHelpAndVersion(options)) text += optionRow(option);
  return text + program.usageEnd;
}

int wrongCommandLine(const CompanionProgram& program, const std::string& message) {
  std::fprintf(stderr, "%s: %s\nTry '%s --help' for more information.\n", program.name, message.c_str(),
               program.name);
  return 2;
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
      return 0;
    }
    if (found == 'V') {
      std::printf("%s 1.0\n", program.name);
      return 0;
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
    std::fprintf(stderr, "%s: %s\n", program.name, failure.what());
    return 1;
  }
}

}  // namespace kz417
