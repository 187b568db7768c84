#include "platform/companion_program.h"

#include <cstdio>
#include <exception>

#include "link/link_fault.h"
#include "platform/termination.h"
#include "platform/usage_texts.h"

namespace kz417 {
namespace {

// The option getopt_long stopped at: a long one as typed (getopt sets
// optopt to its letter too), a short one by its letter.
std::string optionName(char** argv) {
  const std::string word = argv[optind - 1];
  if (word.starts_with("--")) return word.substr(0, word.find('='));
  if (optopt != 0) return std::string("-") + static_cast<char>(optopt);
  return word;
}

}  // namespace

int wrongCommandLine(const CompanionProgram& program, const std::string& message) {
  std::fprintf(stderr, "%s: %s\nTry '%s --help' for more information.\n", program.name, message.c_str(),
               program.name);
  return 2;
}

int nextOption(const CompanionProgram& program, int argc, char** argv, std::optional<int>& finished) {
  opterr = 0;  // the messages are ours
  // ":" first: a missing argument is told apart from an unknown option.
  const std::string shortOptions = std::string(":") + program.shortOptions;
  const int option = getopt_long(argc, argv, shortOptions.c_str(), program.longOptions, nullptr);
  switch (option) {
    case 'h':
      std::fputs(program.usage, stdout);
      finished = 0;
      return -1;
    case 'V':
      std::printf("%s 1.0\n", program.name);
      finished = 0;
      return -1;
    case ':':
      finished = wrongCommandLine(program, "option '" + optionName(argv) + "' needs an argument");
      return -1;
    case '?':
      finished = wrongCommandLine(program, "unknown option '" + optionName(argv) + "'");
      return -1;
    default:
      return option;
  }
}

void catchStopSignals() {
  installTerminationHandlers();
  // Nothing is typed into the companions: Ctrl-C and Ctrl-Break end them.
  breakEndsRun();
}

int stopSignal() { return terminationSignal().value_or(0); }

int runCompanion(const CompanionProgram& program, int (*run)(int, char**), int argc, char** argv) {
  useListPortsCommand(listPortsCommand);
  try {
    return run(argc, argv);
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "%s: %s\n", program.name, failure.what());
    return 1;
  }
}

}  // namespace kz417
