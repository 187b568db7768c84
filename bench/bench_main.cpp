// kz417-bench: measures the real kz417-download end to end on
// pseudo-terminals: the pacing of a download as the display would see it,
// the processor time it takes, what reaches the terminal, the start-up and
// the memory. Prints a table and exits 0 when every goal is met.
#include <sys/resource.h>
#include <sys/wait.h>
#include <spawn.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "busy_pacer.h"
#include "download_pacing.h"
#include "field_finder_memory.h"
#include "monitor_load.h"
#include "line_recorder.h"
#include "process_usage.h"
#include "pseudo_terminal.h"
#include "statistics.h"
#include "tool_session.h"
#include "typical_run.h"

#ifndef KZ417_BINARY
#define KZ417_BINARY ""
#endif
#ifndef KZ417_MONITOR_BINARY
#define KZ417_MONITOR_BINARY ""
#endif
#ifndef KZ417_FIELDS_BINARY
#define KZ417_FIELDS_BINARY ""
#endif

namespace kz417::bench {
namespace {

// Seconds. A download ideally takes 1.9, so this leaves about five times that before a run is
// given up.
constexpr double downloadTimeout = 10;
// More than 26, so the typed keys run from a to z and start over, ending at n.
constexpr int typedAnswerLength = 40;
// With the default 20 downloads the baseline runs after downloads 4, 8, 12, 16 and 20. It also
// runs after the last download whatever the count, so report() has at least one baseline to divide
// by.
constexpr int busyPacerEvery = 4;
// In seconds. The row label in report() says "2 s" in plain text and has to change along with this
// value.
constexpr double idleSeconds = 2;  // waiting at a question  // downloads of the tool per run of the baseline

// The defaults hold for whatever the command line leaves out. The paths of kz417-fields and
// kz417-monitor come from the build alone; run() has an option only for the path of
// kz417-download.
struct Options {
  std::string program = KZ417_BINARY;
  std::string fieldsProgram = KZ417_FIELDS_BINARY;
  std::string monitorProgram = KZ417_MONITOR_BINARY;
  int downloads = 20;
  int startups = 10;
  std::string arrivalsFile;  // every byte's arrival, for a closer look
};

// Filled by the measuring functions one after another and then read by report(). Times are kept in
// seconds, loads as plain ratios and memory in KiB; scaling to ms, percent or MiB happens only on
// printing.
struct Figures {
  std::vector<double> toolOvershoots;
  std::vector<double> busyOvershoots;
  std::size_t toolShort = 0, toolEarly = 0, busyShort = 0, busyEarly = 0;
  std::vector<double> downloadSeconds;  // from the Enter of "Y" to the last check byte
  std::vector<double> firstToLast;
  std::vector<double> toolLoad;  // processor seconds per wall second, one per download
  std::vector<double> busyLoad;
  std::vector<double> pacingLoad;  // the tool, from the first byte to the last
  // Sums over the whole run beside the samples per download above. report() judges the load on
  // them when the processor clock is too coarse for a single download, and takes the ratio of tool
  // to busy pacer from them.
  double toolProcessor = 0, toolWall = 0, busyProcessor = 0, busyWall = 0;
  int goodDownloads = 0, judgedDownloads = 0;
  std::size_t typicalRunBytes = 0;
  std::size_t idleBytes = 0;
  // Stays 0 when the processor time cannot be read; the figure is printed without a verdict.
  double idleLoad = 0;
  std::size_t typicalWholeScreenWrites = 0;
  std::vector<double> bytesPerKey;
  std::vector<double> startupSeconds;
  // 0 stands for "could not be read", which report() counts as a missed goal.
  long peakKib = 0;
  long startupMaxRssKib = 0;
  FieldFinderMemory fieldFinder;
  MonitorLoad monitor;
  bool fineProcessorClock = false;
  bool realTimeRecorder = false;
  // Starts true and is cleared by the first step that writes too much; nothing sets it back.
  bool screensLean = true;
  std::string arrivals;  // CSV: pacer, download, byte, arrival, overshoot of the gap before it
};

// Appends one CSV row per byte to figures.arrivals, with bytes numbered from 1. The overshoot is
// the gap before the byte less its stated pause: a gap of 0.1003 s before byte 11, the first of
// the second frame, gives 0.0003. A negative value is a gap stamped shorter than its pause.
void noteArrivals(Figures& figures, const char* pacer, int download, const std::vector<Arrival>& arrivals) {
  // Must hold a whole row: snprintf would cut a longer one and lose its line end, running two rows
  // together.
  char line[128];
  for (std::size_t i = 0; i < arrivals.size(); ++i) {
    // Frames are ten bytes long, so indices 10, 20 and so on begin a frame and follow the long
    // pause. Index 0 has no gap before it and gets 0 for both values.
    const double stated = i == 0 ? 0 : i % 10 == 0 ? pauseBeforeFrame : pauseAfterByte;
    const double overshoot = i == 0 ? 0 : arrivals[i].time - arrivals[i - 1].time - stated;
    std::snprintf(line, sizeof line, "%s,%d,%zu,%.7f,%.7f\n", pacer, download, i + 1, arrivals[i].time, overshoot);
    figures.arrivals += line;
  }
}

// Start-up: from the spawn to the status bar and the introduction prompt.
void measureStartups(const Options& options, const PseudoTerminal& line, Figures& figures) {
  // Each pass spawns a fresh tool and sees it exit before the next one opens the same serial line.
  for (int run = 0; run < options.startups; ++run) {
    ToolSession session(options.program, {"--com1", line.slavePath()});
    if (!session.waitFor([&] { return firstScreenShown(session); }, promptTimeout)) {
      giveUp("the first screen did not appear", &session);
    }
    // Ends at the session's last output, not at the moment waitFor returned, so the time spent
    // noticing the screen is left out.
    figures.startupSeconds.push_back(session.lastOutputTime() - session.startTime());
    session.type("quit\r");
    if (session.waitForExit(promptTimeout) != 0) giveUp("QUIT did not end the tool with status 0", &session);
    // Read only after the exit has been waited for. The largest of all start-ups is kept, and
    // report() prints it without a goal.
    figures.startupMaxRssKib = std::max(figures.startupMaxRssKib, session.usage().ru_maxrss);
  }
}

// The typical run, step by step: bytes to the terminal against the cells
// they changed on its screen.
void measureTypicalRun(const Options& options, const PseudoTerminal& line, LineRecorder& recorder,
                       Figures& figures) {
  // One exchange with the tool: type the keys, then wait for the prompt on its row. Empty keys
  // only wait for what the previous step set going, and a null prompt waits for the exit instead.
  struct Step {
    const char* name;
    const char* keys;
    int row;             // of the prompt that ends the step; 0: the exit
    const char* prompt;
  };
  // The order is that of the dialogue, since each step starts from the screen the one before it
  // left. The prompts are compared further down by address, not by text, so the table has to name
  // the same constants as those comparisons.
  const Step steps[] = {
      {"start-up to the introduction", "", 10, introductionPrompt},
      {"ENTER, the instructions", "\r", 19, instructionsPrompt},
      {"ENTER, the COM port question", "\r", 4, portPrompt},
      {"1, the memory location question", "1\r", 5, slotPrompt},
      {"3, the address question", "3\r", 12, addressPrompt},
      {"inbod, the comma-count screen", "inbod\r", 8, commaPrompt},
      {"1, the ready question", "1\r", 22, readyPrompt},
      {"y, the downloading line", "y\r", 22, downloadingLine},
      {"download, the 'Good' question", "", 22, goodPrompt},
      {"y, the another-sentence question", "y\r", 22, anotherPrompt},
      {"n, the exit", "n\r", 0, nullptr},
  };
  ToolSession session(options.program, {"--com1", line.slavePath()});
  std::printf("\nTypical run, what reaches the terminal (xterm-256color, 80 x 25):\n");
  std::printf("  %-36s %8s %14s %10s\n", "step", "bytes", "cells changed", "bytes/cell");
  // Taken before any step, so that the first one, which types nothing, is charged with drawing the
  // whole first screen.
  TerminalScreen::Snapshot before = session.screen().snapshot();
  for (const Step& step : steps) {
    const std::size_t bytesBefore = session.bytesReceived();
    const std::size_t wholeBefore = session.screen().wholeScreenWrites();
    // The recorder has been counting since before the start-ups, so only differences between two
    // counts mean anything here.
    const std::size_t lineBefore = recorder.count();
    session.type(step.keys);
    if (step.prompt != nullptr) {
      // Only the step that ends in the 'Good' question spans a whole download and needs the longer
      // limit.
      expectPrompt(session, step.row, step.prompt, step.prompt == goodPrompt ? downloadTimeout : promptTimeout);
      // The operator has to see the downloading line before the first byte leaves. The 0.1 s pause
      // before the first frame is what gives this check room to look.
      if (step.prompt == downloadingLine && recorder.count() != lineBefore) {
        giveUp("bytes went out before the downloading line was shown", &session);
      }
      // Exactly 100, so surplus bytes fail as well as missing ones. This holds only if lineBefore
      // was read before the first byte, which means the settling at the end of the previous step
      // has to finish within the pause before the first frame.
      if (step.prompt == goodPrompt && recorder.count() - lineBefore != bytesPerDownload) {
        giveUp("the download did not send 100 bytes", &session);
      }
      // Lets output that trails the prompt, such as cursor movement, arrive and be counted to this
      // step rather than the next.
      session.settle(0.02, 1);
    } else if (session.waitForExit(promptTimeout) != 0) {
      giveUp("the tool did not end with status 0", &session);
    }
    const TerminalScreen::Snapshot after = session.screen().snapshot();
    const std::size_t bytes = session.bytesReceived() - bytesBefore;
    const std::size_t changed = TerminalScreen::changedCells(before, after);
    const std::size_t whole = session.screen().wholeScreenWrites() - wholeBefore;
    // About a byte a changed cell, plus cursor addressing and colour changes
    // for each run of them; more means cells written that did not change.
    const bool lean = bytes <= 2 * changed + 64;
    // One step over the limit fails the goal for the whole run. A step that changes 3 cells may
    // use 70 bytes, and one that changes all 2000 cells of the 80 x 25 screen may use 4064.
    if (!lean) figures.screensLean = false;
    // A step that changes no cell prints a ratio of 0 instead of dividing by zero.
    std::printf("  %-36s %8zu %14zu %10.2f%s%s\n", step.name, bytes, changed,
                changed > 0 ? static_cast<double>(bytes) / static_cast<double>(changed) : 0.0,
                whole > 0 ? "  (whole screen)" : "", lean ? "" : "  <- more than the change needs");
    // Every step is compared with the end of the one before it, not with the first screen.
    before = after;
  }
  // The total since the session began, not the sum of the steps' differences.
  figures.typicalRunBytes = session.bytesReceived();
  figures.typicalWholeScreenWrites = session.screen().wholeScreenWrites();
}

// What one run of the baseline yields, in the form the tool's downloads are measured in: a start
// for measurePacing(), processor and wall seconds, and the 100 stamped bytes.
struct BaselineRun {
  double start = 0;
  double processor = 0;
  double wall = 0;
  std::vector<Arrival> arrivals;
};

// Starts this same program again in its --pace-busily mode, which run() recognises before it reads
// any option, and waits for it to end. As a separate process it has an account of processor time
// that holds nothing of the benchmark's own work.
BaselineRun runBusyPacer(const PseudoTerminal& pacerLine, LineRecorder& pacerRecorder) {
  // Read before the spawn, so the slice taken at the end holds this run's bytes and none of an
  // earlier baseline's.
  const std::size_t first = pacerRecorder.count();
  std::string self = "/proc/self/exe";
  // The arguments live in strings of their own because posix_spawn takes pointers to non-const
  // characters; the strings have to outlive the call.
  std::string mode = "--pace-busily";
  std::string device = pacerLine.slavePath();
  char* argv[] = {self.data(), mode.data(), device.data(), nullptr};
  // The pacer runs with an empty environment.
  char* envp[] = {nullptr};
  pid_t pid = -1;
  // Taken before the spawn, so the time the process needs to start counts as part of the wait for
  // the first byte. That makes the check for early bytes a little more lenient for the baseline
  // than for the tool; the gaps between bytes are not affected.
  const double start = monotonicSeconds();
  if (posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv, envp) != 0) giveUp("cannot start the busy pacer");
  int status = 0;
  rusage usage{};
  // Collects the exit status and the usage of just this child in one call, where getrusage would
  // add up all children waited for so far.
  wait4(pid, &status, 0, &usage);
  BaselineRun run;
  run.start = start;
  // Taken as soon as the child is gone, before the wait for the recorder below, which would
  // otherwise lower the load.
  run.wall = monotonicSeconds() - start;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) giveUp("the busy pacer failed");
  // User and system time together, whole seconds plus microseconds: 1 s and 900000 us of user time
  // with 50000 us of system time make 1.95.
  run.processor = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                  static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
  // The pacer may have ended before the recorder's thread has stamped the last bytes, so they get
  // up to one more second.
  if (!pacerRecorder.waitForCount(first + bytesPerDownload, monotonicSeconds() + 1)) {
    giveUp("the busy pacer's bytes did not arrive");
  }
  run.arrivals = pacerRecorder.arrivals(first, first + bytesPerDownload);
  return run;
}

// The long run: a 40-character answer typed key by key, then the downloads.
void measureDownloads(const Options& options, const PseudoTerminal& line, LineRecorder& recorder,
                      const PseudoTerminal& pacerLine, LineRecorder& pacerRecorder, Figures& figures) {
  // One session serves the typed answer, all the downloads and the idle wait, so the peak memory
  // read at its end covers the whole long run.
  ToolSession session(options.program, {"--com1", line.slavePath()});
  // Decides in report() whether the load is judged by each download or by the run's totals.
  figures.fineProcessorClock = processorSecondsAreFine(session.pid());
  expectPrompt(session, 10, introductionPrompt);
  session.settle(0.02, 1);
  // Screen columns count from 1, so the answer begins one past the prompt's length.
  const int answerColumn = static_cast<int>(std::strlen(introductionPrompt)) + 1;
  for (int i = 0; i < typedAnswerLength; ++i) {
    const char key = static_cast<char>('a' + i % 26);
    // Taken before the key is typed, so that everything drawn in response is charged to it.
    const std::size_t before = session.bytesReceived();
    session.type(std::string(1, key));
    // Both the character in its cell and the cursor one column further are needed, as either alone
    // could show a half-finished update. Row text is indexed from 0: after a prompt of 20
    // characters answerColumn is 21, the first key is looked for at index 20 and the cursor at
    // column 22.
    const bool echoed = session.waitFor(
        [&] {
          return session.screen().cursorRow() == 10 && session.screen().cursorColumn() == answerColumn + i + 1 &&
                 session.screen().rowText(10)[static_cast<std::size_t>(answerColumn + i - 1)] == key;
        },
        promptTimeout);
    if (!echoed) giveUp("a typed character was not echoed", &session);
    // Output that follows the echo still belongs to this key, so it is let in before the bytes are
    // counted.
    session.settle(0.01, 1);
    figures.bytesPerKey.push_back(static_cast<double>(session.bytesReceived() - before));
  }
  session.type("\r");

  std::vector<Arrival> allArrivals;
  for (int download = 1; download <= options.downloads; ++download) {
    // Takes the dialogue up to the ready question, from the ENTER above on the first pass and from
    // the "y" at the end of the loop on later ones.
    answerSentenceQuestions(session);
    session.settle(0.02, 1);
    // The index of this download's first byte in the recorder. It has to be read before the "y" is
    // sent, and the 100 bytes from here on are the download.
    const std::size_t first = recorder.count();
    // Read before the start is stamped, just as processorAfter is read after the end. The
    // processor span therefore encloses the wall span, and the load comes out too high, if
    // anything, rather than too low.
    const auto processorBefore = processorSeconds(session.pid());
    const double start = monotonicSeconds();
    session.type("y\r");
    // Between the first and the last byte the tool does nothing but pace.
    const bool started = recorder.waitForCount(first + 1, start + downloadTimeout);
    const auto processorAtFirst = processorSeconds(session.pid());
    const double firstSeen = monotonicSeconds();
    // Both waits share one deadline counted from the ENTER, and the second is skipped when not
    // even the first byte came.
    if (!started || !recorder.waitForCount(first + bytesPerDownload, start + downloadTimeout)) {
      giveUp("download " + std::to_string(download) + " did not send 100 bytes", &session);
    }
    const auto processorAtLast = processorSeconds(session.pid());
    const double lastSeen = monotonicSeconds();
    // This finer figure is left out when a reading fails; it has no goal. The readings around the
    // whole download are required instead.
    if (processorAtFirst && processorAtLast) {
      figures.pacingLoad.push_back((*processorAtLast - *processorAtFirst) / (lastSeen - firstSeen));
    }
    expectPrompt(session, 22, goodPrompt);
    const double end = monotonicSeconds();
    const auto processorAfter = processorSeconds(session.pid());
    // Both values are dereferenced below without a further check, so giveUp() must not return.
    if (!processorBefore || !processorAfter) giveUp("cannot read the tool's processor time");
    const std::vector<Arrival> arrivals = recorder.arrivals(first, first + bytesPerDownload);
    allArrivals.insert(allArrivals.end(), arrivals.begin(), arrivals.end());
    noteArrivals(figures, "tool", download, arrivals);
    // The start is the ENTER, not the first byte: the check for early bytes needs the pause before
    // the first frame too.
    const DownloadPacing pacing = measurePacing(arrivals, start);
    figures.toolShort += pacing.shortGaps;
    figures.toolEarly += pacing.earlyBytes;
    figures.toolOvershoots.insert(figures.toolOvershoots.end(), pacing.overshoots.begin(), pacing.overshoots.end());
    figures.firstToLast.push_back(pacing.firstToLast);
    // Ends at the stamp of the last byte, so the time until the 'Good' question appears is not in
    // it. The load below does run until that question is shown.
    figures.downloadSeconds.push_back(arrivals.back().time - start);
    figures.toolLoad.push_back((*processorAfter - *processorBefore) / (end - start));
    figures.toolProcessor += *processorAfter - *processorBefore;
    figures.toolWall += end - start;
    session.type("y\r");
    expectPrompt(session, 22, anotherPrompt);
    // By now the tool has sent its bytes and waits for a key, so it does not compete with the
    // spinning pacer. With --downloads 3 the baseline runs once, after the third.
    if (download % busyPacerEvery == 0 || download == options.downloads) {
      // The baseline, side by side: while the tool waits at a question.
      const BaselineRun baseline = runBusyPacer(pacerLine, pacerRecorder);
      noteArrivals(figures, "busy", download, baseline.arrivals);
      // Measured from the baseline's own start by the same function as the tool, so the two sets
      // of overshoots can be compared directly.
      const DownloadPacing busyPacing = measurePacing(baseline.arrivals, baseline.start);
      figures.busyShort += busyPacing.shortGaps;
      figures.busyEarly += busyPacing.earlyBytes;
      figures.busyOvershoots.insert(figures.busyOvershoots.end(), busyPacing.overshoots.begin(),
                                    busyPacing.overshoots.end());
      figures.busyLoad.push_back(baseline.processor / baseline.wall);
      figures.busyProcessor += baseline.processor;
      figures.busyWall += baseline.wall;
    }
    // After the last download the question is left open on purpose: the idle measurement below
    // needs the tool waiting at it, and the "n" after that ends the session.
    if (download < options.downloads) session.type("y\r");
  }
  // Waiting at a question: nothing to draw, and the processor left alone.
  session.settle(0.05, 1);
  // Read after the settling, so what was left of the last redraw does not count as idle output.
  const std::size_t bytesBeforeIdle = session.bytesReceived();
  const auto processorBeforeIdle = processorSeconds(session.pid());
  const double idleStart = monotonicSeconds();
  // Watches for the full two seconds while still taking in output, so a tool that redraws while
  // waiting shows up in idleBytes.
  session.settle(idleSeconds, idleSeconds);
  const auto processorAfterIdle = processorSeconds(session.pid());
  figures.idleBytes = session.bytesReceived() - bytesBeforeIdle;
  if (processorBeforeIdle && processorAfterIdle) {
    figures.idleLoad = (*processorAfterIdle - *processorBeforeIdle) / (monotonicSeconds() - idleStart);
  }
  // Has to be read while the tool is still running, because the kernel drops a process's memory
  // figures once it exits.
  figures.peakKib = peakResidentKib(session.pid()).value_or(0);
  session.type("n\r");
  if (session.waitForExit(promptTimeout) != 0) giveUp("the tool did not end with status 0", &session);

  // Works on the stamped bytes alone, so it can wait until the tool has gone. The bytes lie end to
  // end, 100 per download.
  const DecodedDownloads decoded = judgeDownloads(allArrivals);
  figures.judgedDownloads = decoded.judged;
  figures.goodDownloads = decoded.good;
}

// Turns the samples into verdicts, prints the table and returns the exit status. A goal appears in
// three places: its condition, its row with the limit written out as text, and the conjunction at
// the end; a change to one has to be carried to the others.
int report(const Options& options, const Figures& figures) {
  const Summary tool = summarize(figures.toolOvershoots);
  const Summary busy = summarize(figures.busyOvershoots);
  const Summary download = summarize(figures.downloadSeconds);
  const Summary span = summarize(figures.firstToLast);
  const Summary toolLoad = summarize(figures.toolLoad);
  const Summary busyLoad = summarize(figures.busyLoad);
  const Summary keys = summarize(figures.bytesPerKey);
  const Summary startup = summarize(figures.startupSeconds);

  // A gap can look short because the byte before it arrived late; a byte
  // earlier than the pauses since the request allow cannot (DownloadPacing).
  const bool neverShort = figures.toolEarly == 0;
  // The samples are in seconds, so this is the 0.2 ms of the printed goal and the next line its 1
  // ms.
  const bool medianMet = tool.median <= 0.0002;
  const bool p99Met = tool.p99 <= 0.001;
  // With the slowest and the fastest download both inside the band, all are. One percent of 1.9 s
  // allows 1.881 to 1.919 s.
  const bool downloadMet = std::fabs(download.max - idealDownloadSeconds) <= 0.01 * idealDownloadSeconds &&
                           std::fabs(download.min - idealDownloadSeconds) <= 0.01 * idealDownloadSeconds;
  // In clock ticks (10 ms) one download's figure is too coarse to judge;
  // the whole run's then stands for it.
  const bool loadMet = figures.fineProcessorClock ? toolLoad.max <= 0.01
                                                  : figures.toolProcessor <= 0.01 * figures.toolWall;
  // The worst key counts, so a single character that redraws too much misses the goal.
  const bool keysMet = keys.max < 32;
  const bool startupMet = startup.median < 0.020;
  // KiB against 8 x 1024: 8191 passes and 8192 does not. The lower bound rejects a peak that could
  // not be read.
  const bool memoryMet = figures.peakKib > 0 && figures.peakKib < 8L * 1024;
  // Both counts have to match the number asked for, so a download that was never judged fails just
  // as a bad one does.
  const bool decodedMet = figures.goodDownloads == options.downloads && figures.judgedDownloads == options.downloads;
  // Without the check of the exit status, a program that failed to start would pass with its peak
  // of 0.
  const bool fieldsMemoryMet = figures.fieldFinder.ended && figures.fieldFinder.peakKib < 8L * 1024;
  // A negative load is not a measurement and misses the goal.
  const bool monitorQuietMet = figures.monitor.quiet >= 0 && figures.monitor.quiet <= 0.01;
  const bool monitorReceivingMet =
      figures.monitor.receiving >= 0 && figures.monitor.receiving <= 0.01 && figures.monitor.judged;

  std::printf("\nkz417-bench: %d downloads, %d start-ups, %ld processors online%s\n", options.downloads,
              options.startups, sysconf(_SC_NPROCESSORS_ONLN),
              figures.realTimeRecorder ? ", line recorder at real-time priority" : "");
  std::printf("  %-40s%10s%10s%10s%10s  %-26s %s\n", "", "min", "median", "p99", "max", "goal", "");
  printSummaryRow("pause overshoot, tool (ms)", tool, 1e3, "%10.3f", "median <= 0.2 ms", medianMet);
  std::printf("  %-40s%40s  %-26s %s\n", "", "", "p99 <= 1 ms", verdict(p99Met));
  std::printf("  %-40s%40s\n", "  gaps shorter than stated, as stamped",
              (std::to_string(figures.toolShort) + " of " + std::to_string(figures.toolOvershoots.size())).c_str());
  std::printf("  %-40s%40zu  %-26s %s\n", "  bytes before their pauses allow", figures.toolEarly, "no pause short, ever",
              verdict(neverShort));
  // Rows without a goal pass true, as there is nothing for them to miss.
  printSummaryRow("pause overshoot, busy pacer (ms)", busy, 1e3, "%10.3f", "(baseline)", true);
  std::printf("  %-40s%40s\n", "  gaps shorter than stated, as stamped",
              (std::to_string(figures.busyShort) + " of " + std::to_string(figures.busyOvershoots.size())).c_str());
  std::printf("  %-40s%40zu\n", "  bytes before their pauses allow", figures.busyEarly);
  printSummaryRow("download, ENTER to last byte (s)", download, 1, "%10.4f", "1.9 s +- 1 %", downloadMet);
  printSummaryRow("download, first to last byte (s)", span, 1, "%10.4f", "(ideal 1.8 s)", true);
  printSummaryRow("processor / wall per download, tool (%)", toolLoad, 100, "%10.3f", "<= 1 %", loadMet);
  printSummaryRow("  of it while pacing, first to last byte", summarize(figures.pacingLoad), 100, "%10.3f", "", true);
  printSummaryRow("processor / wall, busy pacer (%)", busyLoad, 100, "%10.3f", "(baseline)", true);
  // Taken from the totals, not averaged over runs: 0.019 s of 19 s for the tool against 9 s of 10
  // s for the pacer gives 0.001 / 0.9, about 0.0011.
  std::printf("  %-40s%40.4f  %-26s\n", "processor ratio, tool / busy pacer",
              (figures.toolProcessor / figures.toolWall) / (figures.busyProcessor / figures.busyWall),
              figures.fineProcessorClock ? "(scheduler ns account)" : "(clock ticks)");
  printSummaryRow("terminal bytes per typed character", keys, 1, "%10.0f", "< 32", keysMet);
  std::printf("  %-40s%40zu  %-26s %s\n", "terminal bytes, typical run", figures.typicalRunBytes,
              "no screen written twice", verdict(figures.screensLean));
  std::printf("  %-40s%40zu  %-26s %s\n", "terminal bytes, 2 s waiting at a question", figures.idleBytes, "none",
              verdict(figures.idleBytes == 0));
  std::printf("  %-40s%40.3f  %-26s\n", "processor / wall there, tool (%)", figures.idleLoad * 100,
              "(waiting for a key)");
  printSummaryRow("start-up to the first full screen (ms)", startup, 1e3, "%10.2f", "median < 20 ms", startupMet);
  std::printf("  %-40s%40.2f  %-26s %s\n", "peak memory, VmHWM (MiB)", static_cast<double>(figures.peakKib) / 1024,
              "< 8 MiB", verdict(memoryMet));
  std::printf("  %-40s%40.2f\n", "peak memory of a start-up, ru_maxrss (MiB)",
              static_cast<double>(figures.startupMaxRssKib) / 1024);
  std::printf("  %-40s%37d/%2d  %-26s %s\n", "downloads the display takes as whole", figures.goodDownloads,
              figures.judgedDownloads, "all", verdict(decodedMet));
  std::printf("  %-40s%40.2f  %-26s %s\n", "kz417-fields peak, a day's capture (MiB)",
              static_cast<double>(figures.fieldFinder.peakKib) / 1024, "< 8 MiB, VmHWM", verdict(fieldsMemoryMet));
  std::printf("  %-40s%40s\n", "  bytes read, addresses in them",
              (std::to_string(figures.fieldFinder.bytes) + ", " + std::to_string(figures.fieldFinder.addresses)).c_str());
  std::printf("  %-40s%40.3f  %-26s %s\n", "kz417-monitor processor / wall, quiet (%)", figures.monitor.quiet * 100,
              "<= 1 %, listening", verdict(monitorQuietMet));
  std::printf("  %-40s%40.3f  %-26s %s\n", "  while downloads arrive (%)", figures.monitor.receiving * 100,
              ("<= 1 %, " + std::to_string(figures.monitor.downloads) + " judged good").c_str(),
              verdict(monitorReceivingMet));
  // The baseline's figures are absent here: they are for comparison and cannot fail the run.
  const bool all = neverShort && medianMet && p99Met && downloadMet && loadMet && keysMet && figures.screensLean &&
                   figures.idleBytes == 0 &&
                   startupMet && memoryMet && decodedMet && fieldsMemoryMet && monitorQuietMet && monitorReceivingMet;
  std::printf("\n%s\n", all ? "Every goal met." : "A goal was MISSED.");
  return all ? 0 : 1;
}

constexpr const char* usage =
    "Usage: kz417-bench [--program PATH] [--downloads N] [--startups N] [--arrivals FILE]\n"
    "Runs kz417-download in a pseudo-terminal with a second one as its COM1 and\n"
    "measures pacing, processor time, terminal output, start-up and memory; then\n"
    "kz417-fields' memory over a day's capture of ever new addresses, and\n"
    "kz417-monitor's processor time while it listens.\n"
    "--arrivals FILE writes every byte's arrival time on the line as CSV.\n";

// Returns 0 when every goal is met, 1 when one is missed and 2 for a wrong command line.
int run(int argc, char** argv) {
  // Comes first because this is the child started by runBusyPacer(): it must pace its bytes and
  // leave without measuring anything. The option loop would reject the mode as unknown.
  if (argc == 3 && std::strcmp(argv[1], "--pace-busily") == 0) return paceBusily(argv[2]);
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    if (option == "--help") {
      std::fputs(usage, stdout);
      return 0;
    }
    // Every option but --help takes a value, so one at the end of the line gets the usage text.
    if (i + 1 >= argc) {
      std::fputs(usage, stderr);
      return 2;
    }
    const char* value = argv[++i];
    if (option == "--program") {
      options.program = value;
    } else if (option == "--downloads") {
      // atoi gives 0 for text that is no number, so both "0" and "x" measure one download. At
      // least one is needed for the summaries and ratios to have a sample.
      options.downloads = std::max(1, std::atoi(value));
    } else if (option == "--arrivals") {
      options.arrivalsFile = value;
    } else if (option == "--startups") {
      options.startups = std::max(1, std::atoi(value));
    } else {
      std::fputs(usage, stderr);
      return 2;
    }
  }
  // Checked before any terminal is opened, so a wrong path is reported as such and not as a first
  // screen that never came.
  if (options.program.empty() || access(options.program.c_str(), X_OK) != 0) {
    giveUp("no kz417-download to measure; name it with --program");
  }

  // The tool's COM1. It is declared before its recorder so that it is destroyed after it: the
  // recorder's thread polls this master side.
  PseudoTerminal line(25, 80);
  line.makeRaw();
  LineRecorder recorder(line.master());
  // The pacer gets a line of its own, which keeps its bytes out of the tool's counts.
  PseudoTerminal pacerLine(25, 80);
  pacerLine.makeRaw();
  LineRecorder pacerRecorder(pacerLine.master());

  Figures figures;
  std::string shown = options.program;
  // Shortens the path for the heading only: /work/build/tool started from /work is shown as
  // build/tool, while options.program stays as given. With these arguments getcwd allocates the
  // buffer, hence the free.
  if (char* here = getcwd(nullptr, 0)) {
    const std::string prefix = std::string(here) + "/";
    if (shown.rfind(prefix, 0) == 0) shown.erase(0, prefix.size());
    std::free(here);
  }
  std::printf("Measuring %s\n", shown.c_str());
  measureStartups(options, line, figures);
  measureTypicalRun(options, line, recorder, figures);
  measureDownloads(options, line, recorder, pacerLine, pacerRecorder, figures);
  figures.fieldFinder = measureFieldFinderMemory(options.fieldsProgram);
  figures.monitor = measureMonitorLoad(options.monitorProgram);
  figures.realTimeRecorder = recorder.realTime();
  // Written before the report, so the arrivals can be looked into when a goal was missed too.
  if (!options.arrivalsFile.empty()) {
    if (FILE* file = std::fopen(options.arrivalsFile.c_str(), "w")) {
      std::fputs("pacer,download,byte,arrival,overshoot\n", file);
      std::fputs(figures.arrivals.c_str(), file);
      std::fclose(file);
    }
  }
  return report(options, figures);
}

}  // namespace
}  // namespace kz417::bench

// A measurement that ends in an exception returns 2, which keeps it apart from the 1 of a missed
// goal.
int main(int argc, char** argv) {
  try {
    return kz417::bench::run(argc, argv);
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "kz417-bench: %s\n", failure.what());
    return 2;
  }
}
