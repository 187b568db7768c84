// kz417-wine-bench: kz417-download.exe measured under wine the way
// kz417-bench measures the Linux build: the .exe in a pseudo-terminal read
// by a terminal emulator (wine's console draws through it), its COM1 a COM
// port of the wine prefix linked to a second pseudo-terminal whose far end
// stamps every byte. The pacing as the display would see it, the processor
// time of a download (the process's times against the wall), and the
// start-up. Wine stands in for Windows here: its console and its server
// are processes of their own, shown beside the .exe's figure.
#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "download_pacing.h"
#include "line_recorder.h"
#include "process_usage.h"
#include "pseudo_terminal.h"
#include "statistics.h"
#include "tool_session.h"
#include "typical_run.h"

#ifndef KZ417_WINDOWS_BUILD
#define KZ417_WINDOWS_BUILD ""
#endif
#ifndef KZ417_WINE
#define KZ417_WINE "wine"
#endif

namespace kz417::bench {
namespace {

namespace fs = std::filesystem;

// Seconds from the Enter that starts a download; the waits for its first and its last byte share
// this one deadline.
constexpr double downloadTimeout = 20;
// A COM port number no other test of the prefix links.
constexpr int comPortNumber = 11;

// The defaults of the command line; run() raises counts given there to at least 1.
struct Options {
  std::string program = std::string(KZ417_WINDOWS_BUILD) + "/kz417-download.exe";
  int downloads = 20;
  int startups = 10;
};

// Filled by measureStartups() and measureDownloads() and read by report(). Loads are fractions of
// one processor, 0.01 for 1 %. Most lists grow by one entry per download, but overshoots takes all
// those of each download, and pacingLoad skips a download whose processor time could not be read
// at both ends.
struct Figures {
  std::vector<double> overshoots;
  std::size_t shortGaps = 0, earlyBytes = 0;
  std::vector<double> downloadSeconds;  // from the Enter of "Y" to the last check byte
  std::vector<double> firstToLast;
  std::vector<double> toolLoad;     // the .exe, processor seconds per wall second, one per download
  std::vector<double> pacingLoad;   // the .exe, from the first byte to the last
  std::vector<double> consoleLoad;  // wine's console host, over the same download
  std::vector<double> serverLoad;   // the prefix's wine server, over the same download
  std::vector<double> startupSeconds;
  int goodDownloads = 0, judgedDownloads = 0;
  bool fineProcessorClock = false;
};

std::string winePrefix() {
  const char* prefix = std::getenv("WINEPREFIX");
  // giveUp() does not return, so the prefix below is neither null nor empty.
  if (prefix == nullptr || *prefix == '\0') giveUp("WINEPREFIX is not set: run it through tools/bench.sh --windows");
  return prefix;
}

std::vector<std::string> wineEnvironment() {
  // WINEDEBUG=-all silences wine's debug messages, which would otherwise land on the measured
  // screen, since standard error is the same terminal. The empty override disables the two named
  // libraries.
  std::vector<std::string> environment{"WINEPREFIX=" + winePrefix(), "WINEDEBUG=-all",
                                       "WINEDLLOVERRIDES=mscoree,mshtml="};
  // ToolSession passes on only PATH of the benchmark's own environment, so HOME has to be added
  // here.
  if (const char* home = std::getenv("HOME")) environment.push_back(std::string("HOME=") + home);
  return environment;
}

// The processes of this prefix whose name begins with NAME: wine's own
// processes carry the prefix in their environment.
std::vector<pid_t> prefixProcesses(const std::string& name) {
  const std::string marker = "WINEPREFIX=" + winePrefix();
  std::vector<pid_t> found;
  for (const fs::directory_entry& entry : fs::directory_iterator("/proc")) {
    const std::string number = entry.path().filename().string();
    // Only directories named by digits alone are processes.
    if (number.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream comm(entry.path() / "comm");
    std::string command;
    // A process that has ended since the listing has no readable name and is skipped. Matching the
    // beginning lets "conhost" find "conhost.exe" as well.
    if (!std::getline(comm, command) || command.rfind(name, 0) != 0) continue;
    // The entries are separated by NUL bytes, so the file is taken whole and not by lines. One
    // that cannot be read gives an empty text and no match.
    std::ifstream environment(entry.path() / "environ", std::ios::binary);
    std::stringstream text;
    text << environment.rdbuf();
    // The NUL searched for behind the marker marks the end of the value: with the prefix /w/a, a
    // process of /w/ab does not match.
    const std::string variables = text.str();
    // The variable whole, with or without a last slash.
    if (variables.find(marker + '\0') != std::string::npos || variables.find(marker + '/' + '\0') != std::string::npos)
      found.push_back(static_cast<pid_t>(std::stol(number)));
  }
  return found;
}

double processorOf(const std::vector<pid_t>& processes) {
  double seconds = 0;
  // A process whose time cannot be read adds nothing to the sum.
  for (const pid_t pid : processes) seconds += processorSeconds(pid).value_or(0);
  return seconds;
}

// COM<comPortNumber> of the prefix leads to the line's slave while this lives.
class LinkedComPort {
 public:
  explicit LinkedComPort(const std::string& slave)
      : link_(winePrefix() + "/dosdevices/com" + std::to_string(comPortNumber)) {
    std::error_code ignored;
    // create_symlink() fails on an existing path, and a link can be left from a run that ended in
    // giveUp(), since std::exit() does not destroy local objects. A missing link is the normal
    // case, so the error is ignored.
    fs::remove(link_, ignored);
    // This overload throws on failure; main() reports it.
    fs::create_symlink(slave, link_);
  }
  ~LinkedComPort() {
    // The error code overload keeps the destructor from throwing.
    std::error_code ignored;
    fs::remove(link_, ignored);
  }
  LinkedComPort(const LinkedComPort&) = delete;
  LinkedComPort& operator=(const LinkedComPort&) = delete;
  // Static, so startTool() can name the port without holding the object; the link itself must
  // exist by then.
  static std::string name() { return "COM" + std::to_string(comPortNumber); }

 private:
  std::string link_;
};

ToolSession startTool(const Options& options) {
  // The session is built directly in the caller's variable, which is what allows returning a type
  // that can be neither copied nor moved.
  return ToolSession(KZ417_WINE, {options.program, "--com1", LinkedComPort::name()}, wineEnvironment());
}

// The first screen, and wine's console reading keys one by one.
void waitUntilReady(ToolSession& session) {
  // Both are tested in one wait, because the terminal's settings can change without any output;
  // waitFor() looks again after each short slice.
  if (!session.waitFor([&] { return firstScreenShown(session) && session.keysGoStraightIn(); }, 60))
    giveUp("the first screen did not appear", &session);
}

// Times each start with a fresh session, from just before the spawn to the arrival of the output
// that completed the first screen. Each run is then ended through the program's own QUIT, and has
// to exit with status 0 before the next begins.
void measureStartups(const Options& options, Figures& figures) {
  for (int run = 0; run < options.startups; ++run) {
    ToolSession session = startTool(options);
    // Waits for the screen alone, so the later switch of the console to single keys stays out of
    // the figure.
    if (!session.waitFor([&] { return firstScreenShown(session); }, 60))
      giveUp("the first screen did not appear", &session);
    figures.startupSeconds.push_back(session.lastOutputTime() - session.startTime());
    // Needed before typing: an earlier key would go to the line editing.
    waitUntilReady(session);
    session.type("quit\r");
    // A timeout gives an empty optional, which also differs from 0, so this catches both a hang
    // and a wrong status.
    if (session.waitForExit(promptTimeout) != 0) giveUp("QUIT did not end the tool with status 0", &session);
  }
}

// Runs all downloads in one session. Each round answers the questions, confirms with "y" while
// clocks and counters run, and then sorts the recorder's stamps into the figures. The bytes of all
// rounds are judged together at the end.
void measureDownloads(const Options& options, LineRecorder& recorder, Figures& figures) {
  ToolSession session = startTool(options);
  waitUntilReady(session);
  figures.fineProcessorClock = processorSecondsAreFine(session.pid());
  // Leaves the introduction; answerSentenceQuestions() expects the instructions prompt next, in
  // the first round as after each "another" prompt.
  session.type("\r");
  std::vector<Arrival> allArrivals;
  for (int download = 1; download <= options.downloads; ++download) {
    answerSentenceQuestions(session);
    // Lets the drawing of the ready prompt die down, so its processor time is not charged to the
    // download.
    session.settle(0.05, 1);
    // Looked up before the clock starts, as the walk through /proc takes time. The same lists
    // serve before and after, so each difference is about the same processes.
    const std::vector<pid_t> consoles = prefixProcesses("conhost");
    const std::vector<pid_t> servers = prefixProcesses("wineserver");
    // The recorder counts on from round to round and through the start-ups, so this round's bytes
    // are found relative to here.
    const std::size_t first = recorder.count();
    const double consoleBefore = processorOf(consoles);
    const double serverBefore = processorOf(servers);
    const auto processorBefore = processorSeconds(session.pid());
    // Read last before the keys go out, on the same clock as the recorder's stamps, which makes
    // the two directly comparable.
    const double start = monotonicSeconds();
    session.type("y\r");
    // Waits on the recorder and not on the session: the tool's screen output stays unread until
    // expectPrompt() pumps it.
    const bool started = recorder.waitForCount(first + 1, start + downloadTimeout);
    // Processor time first, wall clock second, in the same order as at the last byte, so the two
    // spans cover nearly the same stretch.
    const auto processorAtFirst = processorSeconds(session.pid());
    const double firstSeen = monotonicSeconds();
    if (!started || !recorder.waitForCount(first + bytesPerDownload, start + downloadTimeout))
      giveUp("download " + std::to_string(download) + " did not send 100 bytes", &session);
    const auto processorAtLast = processorSeconds(session.pid());
    const double lastSeen = monotonicSeconds();
    // This figure is an extra, so an unreadable time only leaves it out; the load of the whole
    // download is a goal, and there it ends the benchmark.
    if (processorAtFirst && processorAtLast)
      figures.pacingLoad.push_back((*processorAtLast - *processorAtFirst) / (lastSeen - firstSeen));
    expectPrompt(session, 22, goodPrompt);
    const double end = monotonicSeconds();
    const auto processorAfter = processorSeconds(session.pid());
    if (!processorBefore || !processorAfter) giveUp("cannot read the tool's processor time");
    // For example, 0.019 processor seconds over 1.9 s of wall time are 0.01, just within the goal
    // of 1 %. The span runs to the "Good" prompt, a little past the last byte.
    figures.toolLoad.push_back((*processorAfter - *processorBefore) / (end - start));
    figures.consoleLoad.push_back((processorOf(consoles) - consoleBefore) / (end - start));
    figures.serverLoad.push_back((processorOf(servers) - serverBefore) / (end - start));

    const std::vector<Arrival> arrivals = recorder.arrivals(first, first + bytesPerDownload);
    allArrivals.insert(allArrivals.end(), arrivals.begin(), arrivals.end());
    const DownloadPacing pacing = measurePacing(arrivals, start);
    figures.shortGaps += pacing.shortGaps;
    figures.earlyBytes += pacing.earlyBytes;
    figures.overshoots.insert(figures.overshoots.end(), pacing.overshoots.begin(), pacing.overshoots.end());
    figures.firstToLast.push_back(pacing.firstToLast);
    // Uses the stamp of the last byte, not the later moment at which this thread noticed it.
    figures.downloadSeconds.push_back(arrivals.back().time - start);
    session.type("y\r");
    expectPrompt(session, 22, anotherPrompt);
    // After the last download "n" lets the tool end by itself, which the wait below relies on.
    session.type(download < options.downloads ? "y\r" : "n\r");
  }
  if (session.waitForExit(promptTimeout) != 0) giveUp("the tool did not end with status 0", &session);

  const DecodedDownloads decoded = judgeDownloads(allArrivals);
  figures.judgedDownloads = decoded.judged;
  figures.goodDownloads = decoded.good;
}

// Prints the table and turns the goals into the exit status, 0 if all are met and 1 if not. Three
// things are judged: no byte early, the processor load, and every download decoded as good. The
// other rows are for comparison.
int report(const Options& options, const Figures& figures) {
  const Summary overshoot = summarize(figures.overshoots);
  const Summary toolLoad = summarize(figures.toolLoad);
  const bool neverShort = figures.earlyBytes == 0;
  // Judged by the maximum, so a single download above 1 % misses the goal whatever the median.
  const bool loadMet = toolLoad.max <= 0.01;
  // Both counts must match: 19 good out of 19 judged still fails when 20 were sent.
  const bool decodedMet = figures.goodDownloads == options.downloads && figures.judgedDownloads == options.downloads;

  std::printf("\nkz417-wine-bench: %d downloads, %d start-ups under wine, %ld processors online%s\n",
              options.downloads, options.startups, sysconf(_SC_NPROCESSORS_ONLN),
              figures.fineProcessorClock ? "" : ", processor time in clock ticks");
  std::printf("  %-40s%10s%10s%10s%10s  %-26s %s\n", "", "min", "median", "p99", "max", "goal", "");
  // A goal in parentheses gets no verdict, so the "true" passed here has no effect; the same goes
  // for the empty goal further down.
  printSummaryRow("pause overshoot (ms)", overshoot, 1e3, "%10.3f", "(as stamped)", true);
  // The width of 40 spans the four figure columns of 10 each, which keeps the goal column aligned.
  // This count is shown only; the goal rests on earlyBytes.
  std::printf("  %-40s%40s\n", "  gaps shorter than stated, as stamped",
              (std::to_string(figures.shortGaps) + " of " + std::to_string(figures.overshoots.size())).c_str());
  std::printf("  %-40s%40zu  %-26s %s\n", "  bytes before their pauses allow", figures.earlyBytes,
              "no pause short, ever", verdict(neverShort));
  printSummaryRow("download, ENTER to last byte (s)", summarize(figures.downloadSeconds), 1, "%10.4f",
                  "(ideal 1.9 s)", true);
  printSummaryRow("download, first to last byte (s)", summarize(figures.firstToLast), 1, "%10.4f", "(ideal 1.8 s)",
                  true);
  printSummaryRow("processor / wall per download, .exe (%)", toolLoad, 100, "%10.3f", "<= 1 %", loadMet);
  printSummaryRow("  of it while pacing, first to last byte", summarize(figures.pacingLoad), 100, "%10.3f", "", true);
  printSummaryRow("  wine's console host, same time (%)", summarize(figures.consoleLoad), 100, "%10.3f",
                  "(wine's, not the tool's)", true);
  printSummaryRow("  the prefix's wine server, same time (%)", summarize(figures.serverLoad), 100, "%10.3f",
                  "(wine's, not the tool's)", true);
  printSummaryRow("start-up to the first full screen (ms)", summarize(figures.startupSeconds), 1e3, "%10.1f",
                  "(wine's start included)", true);
  // 37 digits' width, the slash and 2 more again make 40.
  std::printf("  %-40s%37d/%2d  %-26s %s\n", "downloads the display takes as whole", figures.goodDownloads,
              figures.judgedDownloads, "all", verdict(decodedMet));
  const bool all = neverShort && loadMet && decodedMet;
  std::printf("\n%s\n", all ? "Every goal met." : "A goal was MISSED.");
  return all ? 0 : 1;
}

constexpr const char* usage =
    "Usage: kz417-wine-bench [--program EXE] [--downloads N] [--startups N]\n"
    "Runs kz417-download.exe under wine (WINEPREFIX) in a pseudo-terminal, its\n"
    "COM1 a COM port of the prefix linked to a second one, and measures the\n"
    "pacing, the processor time of a download and the start-up.\n";

// Returns 0 for --help, 2 for a wrong command line, and otherwise what report() decides.
int run(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    if (option == "--help") {
      std::fputs(usage, stdout);
      return 0;
    }
    // Every option but --help takes a value, so one standing last is an error, known or not.
    if (i + 1 >= argc) {
      std::fputs(usage, stderr);
      return 2;
    }
    const char* value = argv[++i];
    if (option == "--program") {
      options.program = value;
    } else if (option == "--downloads") {
      // std::atoi() gives 0 for text that is no number, which becomes 1 here; at least one run
      // keeps the samples from being empty.
      options.downloads = std::max(1, std::atoi(value));
    } else if (option == "--startups") {
      options.startups = std::max(1, std::atoi(value));
    } else {
      std::fputs(usage, stderr);
      return 2;
    }
  }
  if (access(options.program.c_str(), R_OK) != 0) giveUp("no " + options.program + " to measure; name it with --program");

  // The order matters: the recorder uses the master and the link names the slave, so the line is
  // built first and, as locals go in reverse, closed last. Raw mode is set before the tool can
  // open the port.
  PseudoTerminal line(25, 80);
  line.makeRaw();
  LineRecorder recorder(line.master());
  LinkedComPort port(line.slavePath());
  Figures figures;
  std::printf("Measuring %s under wine\n", fs::path(options.program).filename().c_str());
  measureStartups(options, figures);
  // The start-ups run first, each in a session of its own that has ended before the download
  // session opens.
  measureDownloads(options, recorder, figures);
  return report(options, figures);
}

}  // namespace
}  // namespace kz417::bench

int main(int argc, char** argv) {
  // Catching here unwinds the stack, so the port link is removed and a running tool is killed.
  // Status 2 matches giveUp() and leaves 1 for a missed goal.
  try {
    return kz417::bench::run(argc, argv);
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "kz417-wine-bench: %s\n", failure.what());
    return 2;
  }
}
