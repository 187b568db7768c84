// The whole job without hardware: the real tool sends to its own stand-in
// display (--simulate) and tells what arrived; and the real tool sends to
// kz417-monitor listening on a pseudo-terminal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/message_text.h"
#include "e2e/monitor_report.h"
#include "e2e/real_line_sender.h"
#include "e2e/terminal_session.h"
#include "support/pseudo_terminal_pair.h"

namespace kz417::testing {
namespace {

// From the first screen to the 'Good' question answered, then the end.
// WHILESENDING, when given, runs once the download has been asked for.
void storeInbodInSlot1(TerminalSession& session, const std::function<void()>& whileSending = {}) {
  ASSERT_TRUE(session.waitForText(10, "Press <ENTER> to continue:")) << session.screenDump();
  session.press(VTERM_KEY_ENTER);
  ASSERT_TRUE(session.waitForText(19, "c)  Press <ENTER> to continue:")) << session.screenDump();
  session.press(VTERM_KEY_ENTER);
  ASSERT_TRUE(session.waitForText(4, "Enter the COM port number to use (1 or 2)")) << session.screenDump();
  session.typeText("1");
  session.press(VTERM_KEY_ENTER);
  ASSERT_TRUE(session.waitForText(5, "Enter the memory location number")) << session.screenDump();
  session.typeText("1");
  session.press(VTERM_KEY_ENTER);
  ASSERT_TRUE(session.waitForText(12, "Enter the address field: $")) << session.screenDump();
  session.typeText("inbod");
  session.press(VTERM_KEY_ENTER);
  ASSERT_TRUE(session.waitForText(8, "Commas to count in:")) << session.screenDump();
  session.typeText("1");
  session.press(VTERM_KEY_ENTER);
  ASSERT_TRUE(session.waitForText(22, "Ready to transmit")) << session.screenDump();
  session.typeText("Y");
  session.press(VTERM_KEY_ENTER);
  if (whileSending) whileSending();
  ASSERT_TRUE(session.waitForText(22, "Did the display on the KZ-417 show 'Good' (Y/N):")) << session.screenDump();
  session.typeText("Y");
  session.press(VTERM_KEY_ENTER);
  ASSERT_TRUE(session.waitForText(22, "Would you like to download another sentence (Y/N):")) << session.screenDump();
  session.typeText("N");
  session.press(VTERM_KEY_ENTER);
}

TEST(Simulate, TheStandInTellsWhatItReceivedOnceTheTerminalIsRestored) {
  SessionOptions options;
  options.arguments = {"--simulate"};
  TerminalSession session(options);
  ASSERT_TRUE(session.waitForRow(25, "Enter 'QUIT' to exit" + std::string(31, ' ') + "COM1 stand-in  COM2 stand-in"))
      << session.screenDump();
  storeInbodInSlot1(session);
  ASSERT_EQ(session.waitForExit(), 0) << session.screenDump();
  EXPECT_FALSE(session.altScreen());

  const std::string& output = session.output();
  const std::size_t report = output.find("The stand-in display received 1 download:");
  ASSERT_NE(report, std::string::npos) << output;
  // Written after the terminal left the alternate screen.
  EXPECT_GT(report, output.rfind("\x1b[?1049l"));
  // The definition's line fits 80 columns: broken after a comma.
  for (const char* line : {
           "Download 1: memory location 1, address field $INBOD (standard sentence),",
           "    comma count 1",
           "  frames: 10 of 10, consistent",
           "  damage: none",
       }) {
    EXPECT_NE(output.find(line, report), std::string::npos) << line << "\n" << output.substr(report);
  }
}

// The 'Good' question need not be a guess: the stand-in's verdict stands in
// the terminal's title once the download is judged, the screen unchanged;
// the title the terminal had comes back at the end.
TEST(Simulate, TheStandInsVerdictStandsInTheTitleAtTheGoodQuestion) {
  SessionOptions options;
  options.arguments = {"--simulate"};
  TerminalSession session(options);
  std::vector<std::string> atGood;
  storeInbodInSlot1(session, [&] {
    ASSERT_TRUE(session.waitFor([&] { return session.title() == "stand-in display: Good"; })) << session.title();
    for (int row = 1; row <= 25; ++row) atGood.push_back(session.rowText(row));
  });
  ASSERT_EQ(session.waitForExit(), 0) << session.screenDump();
  ASSERT_EQ(atGood.size(), 25U);
  EXPECT_EQ(atGood[21], " Did the display on the KZ-417 show 'Good' (Y/N):");
  EXPECT_EQ(atGood[7], " Commas to count in: 1");
  const std::string& output = session.output();
  const std::size_t pushed = output.find("\x1b[22;2t");
  const std::size_t set = output.find("\x1b]2;stand-in display: Good\a");
  const std::size_t popped = output.rfind("\x1b[23;2t");
  ASSERT_NE(set, std::string::npos);
  EXPECT_LT(pushed, set);
  EXPECT_NE(popped, std::string::npos);
  EXPECT_LT(set, popped);
}

TEST(Simulate, QuitBeforeSendingReportsNothingReceived) {
  SessionOptions options;
  options.arguments = {"--simulate"};
  TerminalSession session(options);
  ASSERT_TRUE(session.waitForText(10, "Press <ENTER> to continue:")) << session.screenDump();
  session.typeText("quit");
  session.press(VTERM_KEY_ENTER);
  ASSERT_EQ(session.waitForExit(), 0);
  EXPECT_NE(session.output().find("The stand-in display received nothing."), std::string::npos);
}

// kz417-download --simulate < /dev/null > report.txt: the screens and keys
// are the terminal's, and the report is the file's alone.
TEST(Simulate, TheReportGoesWhereStandardOutputIsRedirected) {
  char directory[] = "/tmp/kz417-report-XXXXXX";
  ASSERT_NE(mkdtemp(directory), nullptr);
  const std::string report = std::string(directory) + "/report.txt";
  SessionOptions options;
  options.arguments = {"--simulate"};
  options.stdinFromDevNull = true;
  options.stdoutPath = report;
  {
    TerminalSession session(options);
    storeInbodInSlot1(session);
    ASSERT_EQ(session.waitForExit(), 0) << session.screenDump();
    EXPECT_EQ(session.output().find("The stand-in display received"), std::string::npos);
    EXPECT_FALSE(session.altScreen());
  }
  std::string written;
  if (FILE* file = std::fopen(report.c_str(), "r")) {
    char bytes[4096];
    std::size_t count = 0;
    while ((count = std::fread(bytes, 1, sizeof bytes, file)) > 0) written.append(bytes, count);
    std::fclose(file);
  }
  std::remove(report.c_str());
  rmdir(directory);
  EXPECT_EQ(written.rfind("The stand-in display received 1 download:\n", 0), 0u) << written;
  EXPECT_NE(written.find("Download 1: memory location 1, address field $INBOD (standard sentence),\n"
                         "    comma count 1\n"),
            std::string::npos)
      << written;
  EXPECT_EQ(written.find('\x1b'), std::string::npos) << "no terminal control in the report: " << written;
}

// kz417-monitor as a child with its standard output on a pipe, and with
// KEEPERRORS its standard error too, read once it has ended.
class Monitor {
 public:
  explicit Monitor(std::vector<std::string> arguments, bool keepErrors = false) {
    int out[2];
    int err[2] = {-1, -1};
    if (pipe2(out, O_CLOEXEC) != 0) return;
    if (keepErrors && pipe2(err, O_CLOEXEC) != 0) return;
    arguments.insert(arguments.begin(), KZ417_MONITOR_BINARY);
    ChildSetup setup;
    setup.output = out[1];
    setup.error = err[1];
    process_ = ChildProcess(arguments, setup);
    close(out[1]);
    if (err[1] >= 0) close(err[1]);
    out_ = out[0];
    err_ = err[0];
  }
  ~Monitor() {
    process_.stop();
    if (out_ >= 0) close(out_);
    if (err_ >= 0) close(err_);
  }

  // Reads the output until it holds the text; false at the deadline.
  bool waitForOutput(const std::string& text, std::chrono::milliseconds timeout = defaultTimeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (output_.find(text) == std::string::npos) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      pollfd ready{out_, POLLIN, 0};
      if (poll(&ready, 1, static_cast<int>(left.count())) <= 0) continue;
      char bytes[512];
      const ssize_t count = read(out_, bytes, sizeof bytes);
      if (count <= 0) return output_.find(text) != std::string::npos;
      output_.append(bytes, static_cast<std::size_t>(count));
    }
    return true;
  }
  std::optional<int> waitForExit(std::chrono::milliseconds timeout = defaultTimeout) {
    const std::optional<int> status = process_.waitForExit(timeout);
    if (status && err_ >= 0) {
      // Ended: what it wrote is all there, up to the end of the pipe.
      pollfd ready{err_, POLLIN, 0};
      char bytes[512];
      ssize_t count = 0;
      while (poll(&ready, 1, static_cast<int>(timeout.count())) > 0 && (count = read(err_, bytes, sizeof bytes)) > 0)
        errors_.append(bytes, static_cast<std::size_t>(count));
      close(err_);
      err_ = -1;
    }
    return status;
  }
  const std::string& output() const { return output_; }
  const std::string& errors() const { return errors_; }
  // The pseudo-terminal of --pty, from its first line; empty without one.
  std::string device() {
    if (!waitForOutput("\n")) return {};
    const std::string first = output_.substr(0, output_.find('\n'));
    const std::string listening = "Listening on ";
    if (first.rfind(listening + "/dev/", 0) != 0) return {};
    return first.substr(listening.size(), first.find(' ', listening.size()) - listening.size());
  }
  // The monitor gets no processor for a while, as on a busy machine: what
  // arrives meanwhile it reads in one go when it runs again.
  void holdUp(std::chrono::milliseconds duration) {
    process_.signal(SIGSTOP);
    std::this_thread::sleep_for(duration);
    process_.signal(SIGCONT);
  }

 private:
  ChildProcess process_;
  int out_ = -1;
  int err_ = -1;
  std::string output_;
  std::string errors_;
};

TEST(Monitor, CommandLinesAndTheirExitStatuses) {
  char directory[] = "/tmp/kz417-monitor-XXXXXX";
  ASSERT_NE(mkdtemp(directory), nullptr);
  // A recorded download: the bytes come without their arrival times, so
  // only the frames are judged.
  const std::string recording = std::string(directory) + "/download.bin";
  {
    std::string bytes;
    for (int frame = 1; frame <= 10; ++frame) {
      bytes += "$0INBOD\x01" "1";
      bytes += frame == 1 ? '\x7E' : '\x66';
    }
    FILE* file = std::fopen(recording.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
  }
  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string output;  // a piece of standard output
    std::string errors{};  // a piece of standard error
  };
  const Case cases[] = {
      {{"--version"}, 0, "kz417-monitor 1.0\n"},
      {{"--help"}, 0, "Usage: kz417-monitor [OPTION]... DEVICE\n"},
      {{"--bogus"}, 2, ""},
      {{"--gap"}, 2, ""},
      // A long option without its argument is named as typed, a short one
      // by its letter.
      {{"--pty", "--gap"}, 2, "",
       "kz417-monitor: option '--gap' needs an argument\nTry 'kz417-monitor --help' for more information.\n"},
      {{"--pty", "-n"}, 2, "", "kz417-monitor: option '-n' needs an argument\n"},
      {{"--gap", "0.1", "--pty"}, 2, ""},
      {{"--downloads", "0", "--pty"}, 2, ""},
      {{}, 2, ""},
      {{"--pty", "/dev/ttyS0"}, 2, ""},
      {{std::string(directory) + "/missing"}, 1, ""},
      // A name alone as kz417-download --com1 takes it, with its advice.
      {{"--quiet", "null"}, 0, "Listening on /dev/null\n"},
      {{"ttyKZ417"}, 1, "", "kz417-monitor: There is no file ttyKZ417 in this folder, and /dev/ttyKZ417 is not"},
      {{"COM3"}, 2, "", "kz417-monitor: DEVICE 'COM3': a Windows port name; on Linux a serial device is"},
      {{recording}, 0, "  frames: 10 of 10, consistent\n"},
      {{"--quiet", "--downloads", "1", recording}, 0,
       "  pauses: not judged: a recording carries no arrival times\n  damage: none\n  verdict: good\n"},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const std::string& argument : c.arguments) shown += " " + argument;
    SCOPED_TRACE("kz417-monitor" + shown);
    Monitor monitor(c.arguments, true);
    monitor.waitForOutput("\x04", 3s);  // reads to the end of the output
    EXPECT_EQ(monitor.waitForExit(), c.status) << monitor.output();
    EXPECT_NE(monitor.output().find(c.output), std::string::npos) << monitor.output();
    EXPECT_NE(readAcross(monitor.errors()).find(readAcross(c.errors)), std::string::npos) << monitor.errors();
    EXPECT_LE(widestLine(monitor.errors()), 79U) << monitor.errors();
  }
  std::remove(recording.c_str());
  rmdir(directory);
}

// Set raw and read, the operator's terminal would lose their typing to the
// monitor: by its own name, and by the name of the device behind a stream.
TEST(Monitor, TheTerminalItRunsInIsNotTakenForTheLine) {
  for (const char* own : {"/dev/tty", "/proc/self/fd/0"}) {
    SCOPED_TRACE(own);
    SessionOptions options;
    options.program = KZ417_MONITOR_BINARY;
    options.arguments = {own};
    options.stderrToPipe = true;
    TerminalSession session(options);
    EXPECT_EQ(session.waitForExit(), 1) << session.screenDump();
    EXPECT_NE(readAcross(session.stderrText())
                  .find(std::string(own) + " is the terminal this program runs in, not a serial device"),
              std::string::npos)
        << session.stderrText();
    EXPECT_TRUE(sameTermios(session.initialTermios(), session.currentTermios()));
  }
}

TEST(Monitor, JudgesWhatTheRealToolSendsToItsPseudoTerminal) {
  // Held up three times a download for 40 ms, the monitor reads several
  // bytes at once and stamps them alike: the download is still good.
  for (const bool heldUp : {false, true}) {
    SCOPED_TRACE(heldUp ? "held up three times" : "as the bytes come");
    // The monitor, the tool and the test share a loaded machine: a wide
    // tolerance for the monitor's own wake-ups.
    Monitor monitor({"--pty", "--downloads", "1", "--tolerance", "0.009"});
    const std::string device = monitor.device();
    ASSERT_FALSE(device.empty()) << monitor.output();

    SessionOptions options;
    options.arguments = {"--com1", device};
    TerminalSession session(options);
    storeInbodInSlot1(session, [&] {
      if (!heldUp) return;
      // From the first frame on, within the download's 1.9 s.
      ASSERT_TRUE(monitor.waitForOutput("download 1 frame 1:")) << monitor.output();
      for (int time = 0; time < 3; ++time) {
        monitor.holdUp(std::chrono::milliseconds(40));
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
      }
    });
    EXPECT_EQ(session.waitForExit(), 0) << session.screenDump();

    ASSERT_TRUE(monitor.waitForOutput("verdict:")) << monitor.output();
    EXPECT_EQ(monitor.waitForExit(), 0) << monitor.output();
    expectGoodInbodSlot1Report(monitor.output());
  }
}

// Given a serial device, the monitor says what its receive path adds to the
// arrival times, where the system shows it; a pseudo-terminal's driver
// shows no latency timer, and the monitor says what the verdict takes.
TEST(Monitor, SaysWhatItKnowsOfTheReceivePathsLatency) {
  int master = -1;
  int slave = -1;
  std::string path;
  openPseudoTerminalPair(master, path, slave);
  ASSERT_GE(master, 0);
  close(slave);
  Monitor monitor({path});
  EXPECT_TRUE(monitor.waitForOutput("Listening on " + path +
                                    "\nThe system shows no latency timer for this device:\n"
                                    "  the verdict assumes one of 16 ms.\n"))
      << monitor.output();
  close(master);
}

// A sender of the test's own, which keeps every pause (each measured from
// the moment its byte was written, never short) but cuts the 0.1 s pause
// before frame 6 to 0.01 s: the monitor names that pause and finds the
// download not good.
TEST(Monitor, NamesAPauseCutShortByASender) {
  Monitor monitor({"--pty", "--downloads", "1", "--tolerance", "0.009"});
  const std::string device = monitor.device();
  ASSERT_FALSE(device.empty()) << monitor.output();
  const int line = open(device.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(line, 0) << device;
  for (int frame = 1; frame <= 10; ++frame) {
    const unsigned char check = frame == 1 ? 0x7E : 0x66;
    const unsigned char bytes[] = {0x24, 0x30, 0x49, 0x4E, 0x42, 0x4F, 0x44, 0x01, 0x31, check};
    for (std::size_t i = 0; i < sizeof bytes; ++i) {
      const auto pause = i == 0 ? std::chrono::milliseconds(frame == 6 ? 10 : 100) : std::chrono::milliseconds(10);
      std::this_thread::sleep_for(pause);  // sleeps that long at least
      ASSERT_EQ(write(line, &bytes[i], 1), 1);
    }
  }
  ASSERT_TRUE(monitor.waitForOutput("verdict:")) << monitor.output();
  close(line);
  EXPECT_EQ(monitor.waitForExit(), 3) << monitor.output();
  const std::string& output = monitor.output();
  EXPECT_NE(output.find("  pauses: SHORT before frame 6 byte 1: a pause of 0.100 s was at most 0.0"), std::string::npos)
      << output;
  EXPECT_NE(output.find("  verdict: NOT GOOD\n"), std::string::npos) << output;
}

// On a line paced as this tool paces a real one (sendAsOnARealLine), a
// pause cut to 4 ms, 3.92 ms short of its stated 10 ms, is named, though
// every other pause runs 2.08 ms long: the slack of the pauses before it
// hides nothing. A download is sent again where the sender's own sleep ran
// long enough to keep the cut pause, or where the reads came too late to
// see it (cutNamed).
TEST(Monitor, NamesACutOnALinePacedAsThisToolPacesARealOne) {
  constexpr int cutByte = 56;  // frame 6 byte 6
  bool named = false;
  for (int attempt = 0; attempt < 5 && !named; ++attempt) {
    Monitor monitor({"--pty", "--downloads", "1", "--quiet"});
    const std::string device = monitor.device();
    ASSERT_FALSE(device.empty()) << monitor.output();
    const int line = open(device.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(line, 0) << device;
    const std::vector<double> written =
        sendAsOnARealLine([line](unsigned char byte) { return write(line, &byte, 1) == 1; }, cutByte, 0.004);
    ASSERT_EQ(written.size(), 100u);
    ASSERT_TRUE(monitor.waitForOutput("verdict:")) << monitor.output();
    close(line);
    const std::optional<int> status = monitor.waitForExit();
    if (shortfallWritten(written, cutByte) < 0.0035) continue;
    named = cutNamed(monitor.output());
    if (named) {
      EXPECT_EQ(status, 3) << monitor.output();
    }
  }
  EXPECT_TRUE(named) << "no download in which the cut was kept and the monitor could see it";
}

// Between the tool and the monitor, a relay that hands bytes on as they
// come, but holds them back now and then and hands them on together, as a
// stalled hub or adapter does: from frame 9's "$" for 95 ms, then from 125
// to 225 ms after it. Bytes that come together say nothing of when they
// arrived: the download is good.
TEST(Monitor, BytesHeldBackAndHandedOnTogetherMakeNoKeptPauseShort) {
  // The monitor, the relay, the tool and the test share a loaded machine,
  // and each pseudo-terminal's own hand-over may lag: a wide tolerance.
  Monitor monitor({"--pty", "--downloads", "1", "--quiet", "--tolerance", "0.009"});
  const std::string device = monitor.device();
  ASSERT_FALSE(device.empty()) << monitor.output();
  const int onward = open(device.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(onward, 0) << device;
  int master = -1;
  int slave = -1;
  std::string relayPath;
  openPseudoTerminalPair(master, relayPath, slave);
  ASSERT_GE(master, 0);

  std::atomic<bool> stop{false};
  std::thread relay([&] {
    sched_param priority{};
    priority.sched_priority = sched_get_priority_min(SCHED_FIFO);
    pthread_setschedparam(pthread_self(), SCHED_FIFO, &priority);  // where allowed
    using Clock = std::chrono::steady_clock;
    std::string held;
    int count = 0;
    std::optional<Clock::time_point> ninth;  // when frame 9's "$" came
    auto holding = [&](Clock::time_point now) {
      if (!ninth) return false;
      const auto since = now - *ninth;
      return since < 95ms || (since >= 125ms && since < 225ms);
    };
    while (!stop) {
      pollfd ready{master, POLLIN, 0};
      const int polled = poll(&ready, 1, 1);
      const auto now = Clock::now();
      if (polled > 0 && (ready.revents & POLLIN) != 0) {
        char bytes[256];
        const ssize_t got = read(master, bytes, sizeof bytes);
        for (ssize_t i = 0; i < got; ++i) {
          if (++count == 81) ninth = now;
          held.push_back(bytes[i]);
        }
      }
      if (!held.empty() && !holding(Clock::now())) {
        (void)!write(onward, held.data(), held.size());
        held.clear();
      }
    }
  });

  SessionOptions options;
  options.arguments = {"--com1", relayPath};
  TerminalSession session(options);
  storeInbodInSlot1(session);
  EXPECT_EQ(session.waitForExit(), 0) << session.screenDump();
  ASSERT_TRUE(monitor.waitForOutput("verdict:")) << monitor.output();
  stop = true;
  relay.join();
  EXPECT_EQ(monitor.waitForExit(), 0) << monitor.output();
  const std::string& output = monitor.output();
  EXPECT_EQ(output.find("SHORT"), std::string::npos) << output;
  EXPECT_NE(output.find("  frames: 10 of 10, consistent\n"), std::string::npos) << output;
  EXPECT_NE(output.find("  verdict: good\n"), std::string::npos) << output;
  close(onward);
  close(master);
  close(slave);
}

}  // namespace
}  // namespace kz417::testing
