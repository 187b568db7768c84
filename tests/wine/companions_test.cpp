// kz417-fields.exe and kz417-monitor.exe under wine, as a Windows
// technician runs them: the field finder on a recording and on a COM port
// of the prefix linked to a pseudo-terminal whose far end talks as the bus
// would; the monitor on such a port, judging the Linux tool's own download
// and one whose pause was cut short.
#include <gtest/gtest.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/message_text.h"
#include "e2e/device_line.h"
#include "e2e/fields_recording.h"
#include "e2e/fields_session.h"
#include "e2e/monitor_report.h"
#include "e2e/real_line_sender.h"
#include "e2e/run_steps.h"
#include "e2e/terminal_session.h"
#include "link/download_frame.h"
#include "support/pseudo_terminal_pair.h"
#include "support/sentence_checksum.h"
#include "wine_run.h"

namespace kz417::testing {
namespace {

// Standard output is a text stream on Windows: lines end in CR LF.
std::string withoutCarriageReturns(std::string text) {
  std::erase(text, '\r');
  return text;
}

// The far end as a serial device is: raw, with no echo of what the bus
// sends back onto it once the program has put its settings back.
void setRaw(const DeviceLine& line) {
  termios settings{};
  tcgetattr(line.slave(), &settings);
  cfmakeraw(&settings);
  tcsetattr(line.slave(), TCSANOW, &settings);
}

speed_t speedOf(const DeviceLine& line) {
  termios settings{};
  tcgetattr(line.slave(), &settings);
  return cfgetispeed(&settings);
}

// Runs COMMAND under wine on a thread while the test does its part, which
// goes on until the run has ended or its own condition says stop.
class BackgroundRun {
 public:
  explicit BackgroundRun(std::vector<std::string> command)
      : result_(std::async(std::launch::async, [this, command = std::move(command)] {
          WineResult result = runUnderWine(command, {}, 60s, [this](const std::string& piece) { told(piece); });
          {
            const std::lock_guard<std::mutex> lock(mutex_);
            finished_ = true;
          }
          changed_.notify_all();
          return result;
        })) {}
  bool ended() { return result_.wait_for(0ms) == std::future_status::ready; }
  // Waits until what the program has told so far holds TEXT (line ends as
  // "\n"); false if it ended without, or at the deadline.
  bool waitForOutput(const std::string& text, Timeout timeout = 30s) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait_for(lock, timeout, [&] { return holds(text) || finished_; });
    return holds(text);
  }
  WineResult result() { return result_.get(); }
  std::string outputSoFar() {
    const std::lock_guard<std::mutex> lock(mutex_);
    return output_;
  }

 private:
  void told(const std::string& piece) {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      output_ += withoutCarriageReturns(piece);
    }
    changed_.notify_all();
  }
  bool holds(const std::string& text) const { return output_.find(text) != std::string::npos; }

  std::mutex mutex_;
  std::condition_variable changed_;
  std::string output_;  // so far, without carriage returns
  bool finished_ = false;
  // Last: the run's thread uses the members above, and destroying the
  // future waits for that thread.
  std::future<WineResult> result_;
};

TEST(WindowsFields, ARecordingGivesTheLinesOfTheLinuxBuild) {
  TempDirectory directory;
  const std::string path = directory.path() + "/boat.nmea";
  std::ofstream(path, std::ios::binary) << recording();
  const WineResult run = runUnderWine({windowsBuildFile("kz417-fields.exe"), "Z:" + path}, {});
  EXPECT_EQ(run.exitStatus, 0) << run.output;
  expectLines(withoutCarriageReturns(run.output), recordingLines);
}

TEST(WindowsCompanions, WhatCannotBeReadIsRefusedWithWhyAndWhatToDo) {
  TempDirectory directory;
  const std::string listPorts = ".\\kz417-download --list-ports shows the serial devices present.";
  const struct {
    std::vector<std::string> command;
    int status;
    std::string said;  // the start of the output, its lines joined again
    std::string alsoSaid{};  // and a piece of it further on
  } cases[] = {
      {{"kz417-fields.exe", "COM29"}, 1, "kz417-fields: COM29 is not there (",
       "). Plug the adapter in, or name another serial device; " + listPorts},
      {{"kz417-monitor.exe", "COM29"}, 1, "kz417-monitor: COM29 is not there (", "Plug the adapter in"},
      {{"kz417-fields.exe", "Z:" + directory.path()}, 1,
       "kz417-fields: Cannot read Z:" + directory.path() + ": it is a folder"},
      {{"kz417-fields.exe", "Z:" + directory.path() + "/missing.nmea"}, 1,
       "kz417-fields: Cannot open Z:" + directory.path() + "/missing.nmea: "},
      // A Linux device's name, as kz417-download --com1 meets it here,
      // quoted as this platform's shell quotes.
      {{"kz417-fields.exe", "/dev/ttyUSB0"}, 2,
       "kz417-fields: SOURCE \"/dev/ttyUSB0\": a Linux device name; on Windows a serial port is COM1, COM3 and so on "
       "(.\\kz417-download --list-ports shows the COM ports present)\nTry 'kz417-fields --help'"},
      {{"kz417-monitor.exe", "/dev/ttyUSB0"}, 2, "kz417-monitor: DEVICE \"/dev/ttyUSB0\": a Linux device name;"},
  };
  for (const auto& c : cases) {
    std::string shown;
    for (const std::string& word : c.command) shown += " " + word;
    SCOPED_TRACE(shown);
    std::vector<std::string> command = c.command;
    command.front() = windowsBuildFile(command.front());
    const WineResult run = runUnderWine(command, {});
    EXPECT_EQ(run.exitStatus, c.status) << run.output;
    const std::string output = withoutCarriageReturns(run.output);
    EXPECT_EQ(readAcross(output).rfind(readAcross(c.said), 0), 0U) << output;
    EXPECT_NE(readAcross(output).find(readAcross(c.alsoSaid)), std::string::npos) << output;
    EXPECT_LE(widestLine(output), 79U) << output;
  }
}

// Sentences now and then from the far end until the run has ended: bytes
// that came before the program set the port up are discarded by it.
void talkUntilEnded(DeviceLine& line, BackgroundRun& run, const std::string& sentences, speed_t* seen = nullptr) {
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  while (!run.ended() && std::chrono::steady_clock::now() < deadline) {
    line.send(sentences);
    if (seen != nullptr && speedOf(line) != B38400) *seen = speedOf(line);
    std::this_thread::sleep_for(100ms);
  }
}

TEST(WindowsFields, OnAComPortAtTheBaudAskedForOnlyReadAndSetBackAsFound) {
  DeviceLine line;
  setRaw(line);
  PrefixComPort port(7, line.path());
  const speed_t before = speedOf(line);  // a pseudo-terminal starts at 38400
  BackgroundRun run({windowsBuildFile("kz417-fields.exe"), "--baud", "9600", "--seconds", "4", port.name()});
  speed_t whileRunning = before;
  talkUntilEnded(line, run, withChecksum("IIXDR,P,1.0132,B,BARO") + "\r\n" + withChecksum("SDDBT,40.7,f,12.4,M,6.7,F") + "\r\n",
                 &whileRunning);
  const WineResult result = run.result();
  EXPECT_EQ(result.exitStatus, 0) << result.output;
  const std::string output = withoutCarriageReturns(result.output);
  const char* const fields[] = {"IIXDR P 2     # 1.0132      pressure, bars (B), transducer BARO",
                                "SDDBT 3       # 12.4        depth, metres"};
  expectLines(output, fields);
  EXPECT_EQ(output.rfind("# COM7: ", 0), 0u) << output;
  EXPECT_NE(output.find(", last seen "), std::string::npos) << "a port's sentences have an age\n" << output;
  EXPECT_EQ(whileRunning, B9600);
  EXPECT_EQ(speedOf(line), before) << "the port's settings put back";
  EXPECT_EQ(line.settle(10ms), "") << "the bus is only read";
}

// In a console: the table drawn in place through the console's own calls
// (wine's console carries out no escape sequence), and Ctrl-C, which wine
// hands to the console's control handler, ends it as on Linux.
TEST(WindowsFields, LiveInTheConsoleTheTableIsRedrawnInPlaceAndCtrlCEndsIt) {
  DeviceLine line;
  PrefixComPort port(7, line.path());
  const speed_t before = speedOf(line);
  TerminalSession session(programUnderWine("kz417-fields.exe", {port.name()}));
  const std::string depth = "SDDBT 3       # 12.4        depth, metres";
  ASSERT_TRUE(sendUntil(session, line, withChecksum("SDDBT,40.7,f,12.4,M,6.7,F"),
                        [&] { return rowHolding(session, depth) > 0; }, 30s))
      << session.screenDump();
  const int depthRow = rowHolding(session, depth);
  EXPECT_TRUE(session.waitForText(1, "# COM7: ")) << session.screenDump();
  // A new value and a new address: the same block, drawn over itself.
  ASSERT_TRUE(sendUntil(
      session, line, withChecksum("SDDBT,43.3,f,13.2,M,7.2,F") + "\r\n" + withChecksum("YXMTW,17.9,C"),
      [&] {
        return rowHolding(session, "SDDBT 3       # 13.2        depth, metres") > 0 &&
               rowHolding(session, "YXMTW 1       # 17.9") > 0;
      },
      30s))
      << session.screenDump();
  EXPECT_EQ(rowHolding(session, "SDDBT 3       # 13.2"), depthRow) << session.screenDump();
  EXPECT_EQ(rowHolding(session, "12.4"), 0) << session.screenDump();
  for (int row = 1; row <= 25; ++row) EXPECT_LE(session.rowText(row).size(), 79u) << session.rowText(row);

  session.ctrl('c');
  EXPECT_EQ(session.waitForExit(30s), 130) << session.screenDump();
  EXPECT_EQ(speedOf(line), before) << "the port's settings put back";
  EXPECT_NE(rowHolding(session, "SDDBT 3       # 13.2"), 0) << "what was seen stays on the screen";
}

// The keys typed at the console scroll a table taller than the window, as
// on Linux; at the end the whole table is printed where the view stood.
TEST(WindowsFields, InTheConsoleTheKeysScrollATallTableAndItIsPrintedWholeAtTheEnd) {
  DeviceLine line;
  PrefixComPort port(7, line.path());
  SessionOptions options = programUnderWine("kz417-fields.exe", {port.name()});
  options.rows = 10;
  TerminalSession session(options);
  // Summary, then for each address a blank, its heading and its fields:
  // 1 + 4 + 4 + 4 = 13 lines, of which 8 fit above the line that says which.
  const std::string sentences = withChecksum("HCHDM,238.5,M") + "\r\n" + withChecksum("GPHDT,274.0,T") + "\r\n" +
                                withChecksum("YXMTW,17.9,C");
  ASSERT_TRUE(sendUntil(
      session, line, sentences,
      [&] { return session.rowText(9) == "# lines 1-8 of 13: Up, Down, PgUp, PgDn, Home, End scroll; all at the end"; },
      30s))
      << session.screenDump();
  EXPECT_EQ(session.rowText(3).rfind("# GPHDT: ", 0), 0u) << session.screenDump();

  session.press(VTERM_KEY_END);
  EXPECT_TRUE(session.waitFor([&] {
    return session.rowText(2).rfind("# HCHDM: ", 0) == 0 &&
           session.rowText(8) == "YXMTW 2       # C           C: degrees Celsius" &&
           session.rowText(9).rfind("# lines 6-13 of 13: ", 0) == 0;
  })) << session.screenDump();
  session.press(VTERM_KEY_UP);
  EXPECT_TRUE(session.waitFor([&] { return session.rowText(9).rfind("# lines 5-12 of 13: ", 0) == 0; }))
      << session.screenDump();
  session.press(VTERM_KEY_PAGEUP);
  EXPECT_TRUE(session.waitFor([&] { return session.rowText(9).rfind("# lines 1-8 of 13: ", 0) == 0; }))
      << session.screenDump();

  session.ctrl('c');
  EXPECT_EQ(session.waitForExit(30s), 130) << session.screenDump();
  EXPECT_EQ(rowHolding(session, "# lines "), 0) << session.screenDump();
  EXPECT_NE(rowHolding(session, "YXMTW 1       # 17.9        water temperature"), 0) << session.screenDump();
  EXPECT_NE(rowHolding(session, "YXMTW 2       # C           C: degrees Celsius"), 0) << session.screenDump();
}

// Carries what the Linux tool sends on one pseudo-terminal to the far end
// of another, as a null-modem cable between two serial ports would: bytes
// are only ever late, never early. A stalling one holds bytes back as a
// stalled hub or adapter does, and hands them on together: from the 81st
// byte (frame 9's "$") for 95 ms, then from 125 to 225 ms after it.
class NullModem {
 public:
  explicit NullModem(DeviceLine& to, bool stalling = false) : to_(to) {
    openPseudoTerminalPair(master_, path_, slave_);
    thread_ = std::thread([this, stalling] {
      using Clock = std::chrono::steady_clock;
      std::string held;
      int count = 0;
      std::optional<Clock::time_point> ninth;
      auto holding = [&] {
        if (!stalling || !ninth) return false;
        const auto since = Clock::now() - *ninth;
        return since < 95ms || (since >= 125ms && since < 225ms);
      };
      while (!stop_) {
        pollfd ready{master_, POLLIN, 0};
        if (poll(&ready, 1, stalling ? 1 : 20) > 0) {
          char bytes[256];
          const ssize_t got = ::read(master_, bytes, sizeof bytes);
          for (ssize_t i = 0; i < got; ++i) {
            if (++count == 81) ninth = Clock::now();
            held.push_back(bytes[i]);
          }
        }
        if (!held.empty() && !holding()) {
          to_.send(held);
          held.clear();
        }
      }
    });
  }
  ~NullModem() {
    stop_ = true;
    thread_.join();
    close(master_);
    close(slave_);
  }
  NullModem(const NullModem&) = delete;
  NullModem& operator=(const NullModem&) = delete;
  const std::string& path() const { return path_; }

 private:
  DeviceLine& to_;
  int master_ = -1;
  int slave_ = -1;
  std::string path_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// The monitor says it listens once it has set the port up and discarded
// what had arrived before: only then is the download sent, all of it seen.
// The port's speed changes before that discarding, so it cannot tell.
void waitUntilListening(BackgroundRun& monitor, const DeviceLine& line, const PrefixComPort& port) {
  ASSERT_TRUE(monitor.waitForOutput("Listening on " + port.name() + "\n")) << "the monitor did not set its port up";
  ASSERT_EQ(speedOf(line), B4800) << "the monitor did not set its port up";
}

TEST(WindowsMonitor, OnAComPortTheLinuxToolsDownloadIsGood) {
  DeviceLine line;
  PrefixComPort port(8, line.path());
  NullModem cable(line);
  BackgroundRun monitor({windowsBuildFile("kz417-monitor.exe"), "--downloads", "1", "--tolerance", "0.009", port.name()});
  waitUntilListening(monitor, line, port);
  const WineResult sent = runWithoutTerminal({KZ417_LINUX_TOOL, "--com1", cable.path(), "--send", "1 INBOD 1"}, {});
  ASSERT_EQ(sent.exitStatus, 0) << sent.output;
  const WineResult result = monitor.result();
  const std::string output = withoutCarriageReturns(result.output);
  EXPECT_EQ(output.rfind("Listening on COM8\n", 0), 0u) << output;
  expectGoodInbodSlot1Report(output);
  EXPECT_EQ(result.exitStatus, 0) << output;
}

TEST(WindowsMonitor, OnAComPortAPauseCutShortIsNotGood) {
  DeviceLine line;
  PrefixComPort port(8, line.path());
  BackgroundRun monitor({windowsBuildFile("kz417-monitor.exe"), "--downloads", "1", port.name()});
  waitUntilListening(monitor, line, port);
  // The INBOD download in slot 1, each pause counted from the byte before
  // it was written, so that none comes out short but the one before frame
  // 6, cut from 0.1 s to 0.02 s.
  const std::string download = inbodSlot1Download();
  for (std::size_t i = 0; i < download.size(); ++i) {
    const bool cut = i == 5 * downloadFrameLength;
    const double pause = cut ? 0.02 : pauseBeforeByte(static_cast<int>(i % downloadFrameLength));
    std::this_thread::sleep_for(std::chrono::duration<double>(pause));
    line.send(download.substr(i, 1));
  }
  const WineResult result = monitor.result();
  const std::string output = withoutCarriageReturns(result.output);
  EXPECT_EQ(result.exitStatus, 3) << output;
  EXPECT_NE(output.find("  frames: 10 of 10, consistent\n"), std::string::npos) << output;
  EXPECT_NE(output.find("  pauses: SHORT before frame 6 byte 1: a pause of 0.100 s was at most 0.0"), std::string::npos)
      << output;
  EXPECT_NE(output.find("  verdict: NOT GOOD\n"), std::string::npos) << output;
}

// On a COM port behind a USB adapter whose latency timer is 1 ms (as the
// registry shows it), a line paced as this tool paces a real one
// (sendAsOnARealLine) with one pause cut to nothing after its drain: the
// monitor names it. A download is sent again where the sender's own sleep
// ran long enough to keep the cut pause, or where the reads came too late
// to see it (cutNamed).
TEST(WindowsMonitor, OnAComPortACutOnALinePacedAsThisToolPacesARealOneIsNamed) {
  constexpr int cutByte = 56;  // frame 6 byte 6
  const std::string adapter = "HKLM\\SYSTEM\\CurrentControlSet\\Enum\\FTDIBUS\\VID_0403+PID_6001+KZ417TEST";
  const std::string parameters = adapter + "\\0000\\Device Parameters";
  ASSERT_EQ(runUnderWine({"reg", "add", parameters, "/v", "PortName", "/t", "REG_SZ", "/d", "COM8", "/f"}, {}).exitStatus, 0);
  ASSERT_EQ(
      runUnderWine({"reg", "add", parameters, "/v", "LatencyTimer", "/t", "REG_DWORD", "/d", "1", "/f"}, {}).exitStatus,
      0);
  bool named = false;
  for (int attempt = 0; attempt < 5 && !named; ++attempt) {
    DeviceLine line;
    PrefixComPort port(8, line.path());
    BackgroundRun monitor(
        {windowsBuildFile("kz417-monitor.exe"), "--downloads", "1", "--quiet", "--tolerance", "0.001", port.name()});
    waitUntilListening(monitor, line, port);
    const std::vector<double> written = sendAsOnARealLine(
        [&line](unsigned char byte) {
          line.send(std::string(1, static_cast<char>(byte)));
          return true;
        },
        cutByte, 0);
    const WineResult result = monitor.result();
    const std::string output = withoutCarriageReturns(result.output);
    EXPECT_NE(output.find("The adapter's latency timer is 1 ms\n  (HKEY_LOCAL_MACHINE\\SYSTEM\\"), std::string::npos)
        << output;
    if (shortfallWritten(written, cutByte) < 0.007) continue;
    named = cutNamed(output);
    if (named) {
      EXPECT_EQ(result.exitStatus, 3) << output;
    }
  }
  runUnderWine({"reg", "delete", adapter, "/f"}, {});
  EXPECT_TRUE(named) << "no download in which the cut was kept and the monitor could see it";
}

// The Linux tool's download through a cable that stalls now and then and
// hands the bytes on together: they say nothing of when they arrived, and
// the download is good.
TEST(WindowsMonitor, OnAComPortBytesHeldBackAndHandedOnTogetherMakeNoKeptPauseShort) {
  DeviceLine line;
  PrefixComPort port(8, line.path());
  NullModem cable(line, true);
  // A loaded machine, and pseudo-terminals on the way: a wide tolerance.
  BackgroundRun monitor(
      {windowsBuildFile("kz417-monitor.exe"), "--downloads", "1", "--quiet", "--tolerance", "0.009", port.name()});
  waitUntilListening(monitor, line, port);
  const WineResult sent = runWithoutTerminal({KZ417_LINUX_TOOL, "--com1", cable.path(), "--send", "1 INBOD 1"}, {});
  ASSERT_EQ(sent.exitStatus, 0) << sent.output;
  const WineResult result = monitor.result();
  const std::string output = withoutCarriageReturns(result.output);
  EXPECT_EQ(output.find("SHORT"), std::string::npos) << output;
  EXPECT_NE(output.find("  frames: 10 of 10, consistent\n"), std::string::npos) << output;
  EXPECT_NE(output.find("  verdict: good\n"), std::string::npos) << output;
  EXPECT_EQ(result.exitStatus, 0) << output;
}

// The name of the named pipe a monitor started with --pty says it listens
// on, as it printed it; empty where it never said so.
std::string pipeListenedOn(BackgroundRun& monitor) {
  const std::string listening = "Listening on ";
  if (!monitor.waitForOutput(listening + "\\\\.\\pipe\\") || !monitor.waitForOutput("\n")) return {};
  const std::string told = monitor.outputSoFar();
  return told.substr(listening.size(), told.find('\n') - listening.size());
}

// No second COM port: kz417-monitor.exe listens on a named pipe of its own,
// which kz417-download.exe on the same computer names as its COM1.
TEST(WindowsMonitor, OnItsNamedPipeTheWindowsToolsDownloadIsJudgedWithoutAComPort) {
  BackgroundRun monitor({windowsBuildFile("kz417-monitor.exe"), "--pty", "--downloads", "1", "--tolerance", "0.009"});
  const std::string pipe = pipeListenedOn(monitor);
  ASSERT_FALSE(pipe.empty()) << monitor.outputSoFar();
  const WineResult sent =
      runUnderWine({windowsBuildFile("kz417-download.exe"), "--com1", pipe, "--send", "1 INBOD 1"}, {});
  ASSERT_EQ(sent.exitStatus, 0) << sent.output;
  EXPECT_NE(sent.output.find("1 INBOD 1 sent to COM1 (" + pipe + ")"), std::string::npos) << sent.output;
  const WineResult result = monitor.result();
  const std::string output = withoutCarriageReturns(result.output);
  expectGoodInbodSlot1Report(output);
  EXPECT_EQ(result.exitStatus, 0) << output;
  // Each read on the pipe shows when its bytes came, as on a
  // pseudo-terminal: the pauses it could time are judged, with the bound
  // they were held to. Wine may hand the bytes over together, and then none
  // could be: that is said, never a bound (the cut test shows one named).
  EXPECT_NE(output.find("The monitor reads at "), std::string::npos) << output;
  const std::size_t pauses = output.find("  pauses: all ");
  if (pauses != std::string::npos) {
    const std::string pausesLine = output.substr(pauses, output.find("shown", pauses) - pauses);
    EXPECT_NE(pausesLine.find("kept; a cut of more than "), std::string::npos) << output;
  } else {
    EXPECT_NE(output.find("  pauses: 99 could not be judged: the bytes around them came late or together"),
              std::string::npos)
        << output;
  }

  // --help says how, and names COM ports where Linux names devices.
  const WineResult help = runUnderWine({windowsBuildFile("kz417-monitor.exe"), "--help"}, {});
  EXPECT_EQ(help.exitStatus, 0) << help.output;
  EXPECT_NE(help.output.find("DEVICE is a COM port (COM4;"), std::string::npos) << help.output;
  EXPECT_NE(withoutCarriageReturns(help.output)
                .find("  -p, --pty            create a named pipe and listen on it; its name is\n"
                      "                       printed first, for .\\kz417-download --com1 NAME\n"),
            std::string::npos)
      << help.output;
  const WineResult fieldsHelp = runUnderWine({windowsBuildFile("kz417-fields.exe"), "--help"}, {});
  EXPECT_NE(fieldsHelp.output.find("SOURCE is a COM port on the bus (COM4;"), std::string::npos) << fieldsHelp.output;
}

// On its named pipe, a line paced as this tool paces a real one with one
// pause cut to nothing after its drain (pipe_sender.exe): the monitor names
// it. Sent again where the sender's own sleep ran long enough to keep the
// cut pause, or where the reads came too late to see it (cutNamed).
TEST(WindowsMonitor, OnItsNamedPipeACutPauseIsNamed) {
  constexpr int cutByte = 56;  // frame 6 byte 6
  bool named = false;
  for (int attempt = 0; attempt < 5 && !named; ++attempt) {
    BackgroundRun monitor(
        {windowsBuildFile("kz417-monitor.exe"), "--pty", "--downloads", "1", "--quiet", "--tolerance", "0.001"});
    const std::string pipe = pipeListenedOn(monitor);
    ASSERT_FALSE(pipe.empty()) << monitor.outputSoFar();
    const WineResult sent =
        runUnderWine({windowsBuildFile("tests/pipe_sender.exe"), withoutCarriageReturns(pipe), std::to_string(cutByte)}, {});
    ASSERT_EQ(sent.exitStatus, 0) << sent.output;
    const WineResult result = monitor.result();
    const std::string output = withoutCarriageReturns(result.output);
    if (std::stod(sent.output) < 0.007) continue;
    named = cutNamed(output);
    if (named) {
      EXPECT_EQ(result.exitStatus, 3) << output;
    }
  }
  EXPECT_TRUE(named) << "no download in which the cut was kept and the monitor could see it";
}

// Windows ends a companion with no signal number to add to 128: --help
// gives the statuses the console's own ways of ending it return.
TEST(WindowsCompanions, HelpGivesTheStatusesOfCtrlCAndTheClosedWindow) {
  const struct {
    const char* program;
    std::string ending;
  } cases[] = {
      {"kz417-monitor.exe", "downloads was not good, 130 when ended by Ctrl-C or Ctrl-Break, 129 when the window was "
                            "closed. "},
      {"kz417-fields.exe",
       "2 for a wrong command line or output that cannot be written, 130 when ended by Ctrl-C or Ctrl-Break, 129 "
       "when the window was closed. With --plan: 0 when"},
  };
  for (const auto& c : cases) {
    const WineResult help = runUnderWine({windowsBuildFile(c.program), "--help"}, {});
    EXPECT_EQ(help.exitStatus, 0) << c.program;
    const std::string text = withoutCarriageReturns(help.output);
    // The paragraph's words, wherever its lines break.
    std::string words = text;
    std::replace(words.begin(), words.end(), '\n', ' ');
    EXPECT_NE(words.find(c.ending), std::string::npos) << c.program << "\n" << text;
    EXPECT_EQ(text.find("128+N"), std::string::npos) << c.program << "\n" << text;
  }
}

}  // namespace
}  // namespace kz417::testing
