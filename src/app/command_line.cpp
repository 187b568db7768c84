/*
 * Turns the command-line words into a checked set of options and builds the texts drawn from them:
 * usage, version, hint and the port notices. One table of options feeds getopt's tables, the usage
 * text and the list of meanings for an ambiguous option, so a new option is a new row. Parsing
 * applies each row's function as getopt finds it, and only after the scan tests which options go
 * together, so their order does not matter there. The port functions then read the finished
 * options, where a "named" flag tells a device the operator gave from a default.
 */
#include "app/command_line.h"

#include <getopt.h>

#include <algorithm>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/program_names.h"
#include "platform/usage_texts.h"

namespace kz417 {

namespace {

constexpr std::string_view programName = downloadProgramName;
// Exact width of the port notice: portNotice cuts the device names to fit it and pads with blanks
// up to it.
constexpr std::size_t noticeLength = 29;
constexpr std::size_t helpColumn = 24;  // blanks and option before each help text

// The name goes to getopt as it stands, so it must be a null-terminated string that outlives the
// scan; literals do.
struct OptionEntry {
  const char* name;
  char shortName;             // '\0': a long option only
  const char* argumentName;  // nullptr: the option takes no argument
  const char* help;
  // Applies the option; answers a problem with the argument, or nothing.
  std::function<std::string(ParsedCommandLine&, const std::string&)> apply;
};

// --com1 or --com2 NAME: the device the name stands for on this platform.
std::string namePort(const std::string& name, std::string_view option, std::string& device, bool& named) {
  NamedDevice meant = namedDevice(name);
  // On a refusal the device and its flag stay as they were, and the returned text becomes the
  // parser's error message.
  if (!meant.refusal.empty()) return std::string(option) + " " + shellQuote + name + shellQuote + ": " + meant.refusal;
  device = std::move(meant.device);
  named = true;
  return {};
}

// One row per option: getopt's table and the usage text are made from it.
const std::vector<OptionEntry>& optionTable() {
  // Built once, at the first call, and never changed after. A row's index is part of the code
  // getopt answers with, and the order of the rows is their order in the help.
  static const std::vector<OptionEntry> table = {
      {"com1", '\0', "DEVICE", com1Help,
       [](ParsedCommandLine& parsed, const std::string& name) {
         return namePort(name, "--com1", parsed.options.com1Device, parsed.options.com1Named);
       }},
      {"com2", '\0', "DEVICE", com2Help,
       [](ParsedCommandLine& parsed, const std::string& name) {
         return namePort(name, "--com2", parsed.options.com2Device, parsed.options.com2Named);
       }},
      {"simulate", '\0', nullptr, "send to a stand-in display and tell what it received",
       [](ParsedCommandLine& parsed, const std::string&) {
         parsed.options.simulate = true;
         return std::string();
       }},
      {"plan", '\0', "FILE", "the dialogue with FILE's definitions pre-typed",
       [](ParsedCommandLine& parsed, const std::string& file) {
         // Given twice, the last FILE stands; only --send gathers its arguments.
         parsed.options.planFile = file;
         return std::string();
       }},
      {"record", '\0', "FILE", "append each download and its outcome to FILE",
       [](ParsedCommandLine& parsed, const std::string& file) {
         parsed.options.recordFile = file;
         return std::string();
       }},
      {"send", '\0', "DEFINITION", sendHelp,
       [](ParsedCommandLine& parsed, const std::string& definition) {
         parsed.options.sendDefinitions.push_back(definition);
         return std::string();
       }},
      {"port", '\0', "PORT", "--send's port: 1 or 2 (default: the one named, or COM1)",
       [](ParsedCommandLine& parsed, const std::string& port) {
         if (port != "1" && port != "2") return "--port '" + port + "': the port is 1 (COM1) or 2 (COM2)";
         parsed.options.portChosen = port == "1" ? 1 : 2;
         return std::string();
       }},
      {"dry-run", '\0', nullptr, "show the frames of --send or --plan only",
       [](ParsedCommandLine& parsed, const std::string&) {
         parsed.options.dryRun = true;
         return std::string();
       }},
      {"list-ports", '\0', nullptr, "list the serial devices present and exit",
       [](ParsedCommandLine& parsed, const std::string&) {
         // The outcome does not end the scan: a later wrong option still turns it into an error,
         // and of --list-ports, --help and --version the last one given stands.
         parsed.outcome = ParsedCommandLine::Outcome::ListPorts;
         return std::string();
       }},
      {"help", 'h', nullptr, "show this help and exit",
       [](ParsedCommandLine& parsed, const std::string&) {
         parsed.outcome = ParsedCommandLine::Outcome::Help;
         return std::string();
       }},
      {"version", 'V', nullptr, "show the version and exit",
       [](ParsedCommandLine& parsed, const std::string&) {
         parsed.outcome = ParsedCommandLine::Outcome::Version;
         return std::string();
       }},
  };
  return table;
}

// Starts from a fresh result, so none of the options applied before the problem reach the caller.
ParsedCommandLine failed(std::string message) {
  ParsedCommandLine parsed;
  parsed.outcome = ParsedCommandLine::Outcome::Error;
  parsed.message = std::string(programName) + ": " + std::move(message);
  return parsed;
}

// A long option that names none of the table's, or the start of several of
// them ("--com": --com1 or --com2).
std::string unrecognisedOption(const std::string& word) {
  std::vector<std::string> meant;
  for (const OptionEntry& entry : optionTable())
    if (std::string_view(entry.name).starts_with(std::string_view(word).substr(2))) meant.push_back(std::string("--") + entry.name);
  // getopt itself accepts a start that fits one option only, so a word that comes here fits none
  // or several. "--p" fits plan and port and gives "ambiguous option '--p' (--plan or --port)".
  if (meant.size() < 2) return "unknown option '" + word + "'";
  std::string which = meant.front();
  for (std::size_t i = 1; i < meant.size(); ++i) which += (i + 1 == meant.size() ? " or " : ", ") + meant[i];
  return "ambiguous option '" + word + "' (" + which + ")";
}

// "--com1=x" and "--com1" both name the option "--com1".
std::string optionWord(const char* argument) {
  std::string word(argument);
  return word.substr(0, word.find('='));
}

// How a device is named in the status bar: its last path part, except that
// a pseudo-terminal keeps its "pts/" (the number alone says nothing).
std::string deviceShortName(const std::string& path) {
  // Where the platform has a device prefix, what follows it is kept whole, slashes included.
  if (!devicePathPrefix.empty() && path.rfind(devicePathPrefix, 0) == 0) return path.substr(devicePathPrefix.size());
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return path;
  const std::string name = path.substr(slash + 1);
  const std::string_view pts = "/dev/pts/";
  // The second test asks that the name stand directly in /dev/pts/, whose last slash is at index
  // 8: "/dev/pts/3" becomes "pts/3", but a path one folder deeper keeps its last part only.
  return path.rfind(pts, 0) == 0 && slash + 1 == pts.size() ? "pts/" + name : name;
}

}  // namespace

// The arguments come without the program's name, which is put in front here because getopt starts
// reading at index 1. getopt keeps its state in globals, so two calls must not run at the same
// time.
ParsedCommandLine parseCommandLine(const std::vector<std::string>& arguments) {
  const auto& table = optionTable();
  // getopt answers a long option with its row's index past every character
  // code, and a short one with its letter.
  constexpr int longOptionBase = 256;
  std::vector<option> longOptions;
  std::string shortOptions = "+:";  // stop at the first non-option; tell a missing argument apart
  for (std::size_t i = 0; i < table.size(); ++i) {
    // The null flag makes getopt_long return the last value, 256 plus the row's index: --simulate,
    // row 2, comes back as 258.
    longOptions.push_back({table[i].name, table[i].argumentName ? required_argument : no_argument, nullptr,
                           longOptionBase + static_cast<int>(i)});
    if (table[i].shortName != '\0') {
      shortOptions += table[i].shortName;
      if (table[i].argumentName) shortOptions += ':';
    }
  }
  // getopt_long finds the end of the table by this row of zeros.
  longOptions.push_back({nullptr, 0, nullptr, 0});
  const auto rowOf = [&](int found) -> const OptionEntry* {
    if (found >= longOptionBase) return &table[static_cast<std::size_t>(found - longOptionBase)];
    for (const OptionEntry& entry : table)
      if (entry.shortName != '\0' && entry.shortName == found) return &entry;
    return nullptr;
  };

  std::vector<std::string> words;
  words.emplace_back(programName);
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // getopt wants writable char pointers. They point into the strings of words, so words must not
  // grow or change from here to the end of the scan.
  for (auto& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  const int argc = static_cast<int>(words.size());

  ParsedCommandLine parsed;
  optind = 0;  // a fresh scan on every call
  opterr = 0;  // the messages are ours
  for (;;) {
    const int found = getopt_long(argc, argv.data(), shortOptions.c_str(), longOptions.data(), nullptr);
    if (found == -1) break;
    const std::string word = optionWord(argv[optind - 1]);
    if (found == ':') return failed("option '" + word + "' needs an argument");
    if (found == '?') {
      // A long option given an argument it does not take sets optopt to its
      // row, so tell long from short by the word itself.
      const bool longOption = word.rfind("--", 0) == 0;
      // The two differ only when the word held a '='. The name is taken from the row, so "--sim=x"
      // is told as '--simulate'.
      if (longOption && optopt >= longOptionBase && word != std::string(argv[optind - 1]))
        return failed("option '--" + std::string(rowOf(optopt)->name) + "' takes no argument");
      if (!longOption && optopt != 0)
        return failed("unknown option '-" + std::string(1, static_cast<char>(optopt)) + "'");
      return failed(unrecognisedOption(word));
    }
    const OptionEntry& entry = *rowOf(found);
    const std::string argument = optarg ? optarg : "";
    // "--plan=" passes getopt with an empty argument. It is refused here, since an empty file name
    // means "not given" in the checks below.
    if (entry.argumentName && argument.empty())
      return failed("option '--" + std::string(entry.name) + "' needs an argument");
    std::string problem = entry.apply(parsed, argument);
    if (!problem.empty()) return failed(std::move(problem));
  }
  // The scan stopped at the first word that is no option, so options behind that word were never
  // read.
  if (optind < argc) return failed("unexpected argument '" + std::string(argv[optind]) + "'");
  if (parsed.options.simulate && (parsed.options.com1Named || parsed.options.com2Named))
    return failed("'--simulate' leads COM1 and COM2 to the stand-in display: give no '--com1' or '--com2' with it");
  const CommandLine& options = parsed.options;
  const bool sending = !options.sendDefinitions.empty();
  if (sending && !options.planFile.empty())
    return failed("'--send' sends without the dialogue and '--plan' runs it: give one of them");
  if (sending && options.simulate) return failed("'--send' sends to a serial device: give no '--simulate' with it");
  // 0 stands for no --port given; the option itself stores only 1 or 2.
  if (options.portChosen != 0 && !sending)
    return failed("'--port' chooses the port '--send' sends to: give it with '--send'");
  if (options.portChosen != 0 && options.dryRun)
    return failed("'--dry-run' sends nothing: give no '--port' with it");
  if (options.dryRun && !sending && options.planFile.empty())
    return failed("'--dry-run' shows the frames of '--send' or '--plan': give one of them");
  if (options.dryRun && (!options.recordFile.empty() || options.simulate))
    return failed("'--dry-run' opens and sends nothing: give no '--record' or '--simulate' with it");
  return parsed;
}

std::string usageText() {
  std::string text = "Usage: " + std::string(programName) + " [OPTION]...\n";
  text += "Sends an NMEA 0183 sentence definition to a KZ-417 display over a serial line.\n\n";
  for (const auto& entry : optionTable()) {
    std::string left = entry.shortName != '\0' ? std::string("  -") + entry.shortName + ", --" : "      --";
    left += entry.name;
    if (entry.argumentName) {
      left += ' ';
      left += entry.argumentName;
    }
    // The help in column 25; an option too long for that stands alone and
    // its help follows on the next line.
    if (left.size() + 2 > helpColumn) {
      text += left + "\n";
      left.clear();
    }
    left.resize(helpColumn, ' ');
    text += left + entry.help + "\n";
  }
  text += usageEndings;
  return text;
}

std::string versionText() { return std::string(programName) + " " + programVersion + "\n"; }

std::string usageHint() { return "Try '" + std::string(programName) + " --help' for more information."; }

std::string portNotice(const CommandLine& options) {
  std::string com1 = deviceShortName(options.com1Device);
  std::string com2 = deviceShortName(options.com2Device);
  // "COM1 " + name + "  COM2 " + name: 12 columns besides the two names.
  const std::size_t room = noticeLength - 12;
  if (com1.size() + com2.size() > room) {
    const std::size_t half = room / 2;
    // COM1's name gets half the room, or more when COM2's leaves some over. With 17 columns, names
    // of 12 and 12 are cut to 8 and 9, names of 12 and 6 to 11 and 6, and names of 5 and 20 to 5
    // and 12.
    const std::size_t first = std::min(com1.size(), std::max(half, room - std::min(com2.size(), room)));
    com1.resize(first);
    com2.resize(std::min(com2.size(), room - first));
  }
  std::string notice = "COM1 " + com1 + "  COM2 " + com2;
  notice.resize(noticeLength, ' ');
  return notice;
}

// A device the operator named wins. Otherwise the platform's default is asked for, and told the
// other port's device if that one was named, or an empty string if not.
std::string portDevice(const CommandLine& options, int portNumber) {
  if (portNumber == 1 && options.com1Named) return options.com1Device;
  if (portNumber == 2 && options.com2Named) return options.com2Device;
  // Two ports on one device would send one port's download down the other.
  const bool otherNamed = portNumber == 1 ? options.com2Named : options.com1Named;
  return defaultPortDevice(portNumber, otherNamed ? (portNumber == 1 ? options.com2Device : options.com1Device) : "");
}

int sendPort(const CommandLine& options) {
  if (options.portChosen != 0) return options.portChosen;
  // Without --port, COM2 is taken only when it alone was named; with both or neither named it is
  // COM1.
  return options.com2Named && !options.com1Named ? 2 : 1;
}

std::string portAndDevice(const CommandLine& options, int portNumber) {
  return "COM" + std::to_string(portNumber) + " (" + portDevice(options, portNumber) + ")";
}

// Works on a copy, so the caller's options keep their devices. An absentPort other than 1 or 2
// shows both ports as present.
std::string presentPortNotice(const CommandLine& options, int absentPort) {
  CommandLine shown = options;
  shown.com1Device = shownDevice(absentPort == 1 ? "" : portDevice(options, 1));
  shown.com2Device = shownDevice(absentPort == 2 ? "" : portDevice(options, 2));
  return portNotice(shown);
}

}  // namespace kz417
