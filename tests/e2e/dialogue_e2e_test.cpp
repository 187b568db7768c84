// The real program, first screen to exit, with a pseudo-terminal standing in
// for the serial device on COM1.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "e2e/terminal_session.h"

namespace kz417::testing {
namespace {

// The display's end of the download line: the master side of a
// pseudo-terminal whose slave the program opens as COM1.
class SerialLineEnd {
 public:
  SerialLineEnd() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
    const char* name = ptsname(master_);
    if (name) slavePath_ = name;
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    // Holding the slave open keeps the line there between the program's
    // openings, so nothing written is lost to a hang-up.
    slave_ = open(slavePath_.c_str(), O_RDWR | O_NOCTTY);
  }
  ~SerialLineEnd() {
    if (slave_ >= 0) close(slave_);
    if (master_ >= 0) close(master_);
  }
  SerialLineEnd(const SerialLineEnd&) = delete;
  SerialLineEnd& operator=(const SerialLineEnd&) = delete;

  bool ready() const { return master_ >= 0 && slave_ >= 0 && !slavePath_.empty(); }
  const std::string& slavePath() const { return slavePath_; }

  // Takes in whatever has arrived; never waits.
  const std::vector<unsigned char>& received() {
    unsigned char buffer[256];
    for (;;) {
      const ssize_t n = read(master_, buffer, sizeof buffer);
      if (n <= 0) break;
      bytes_.insert(bytes_.end(), buffer, buffer + n);
    }
    return bytes_;
  }

 private:
  int master_ = -1;
  int slave_ = -1;
  std::string slavePath_;
  std::vector<unsigned char> bytes_;
};

void answer(TerminalSession& session, std::string_view text) {
  session.typeText(text);
  session.press(VTERM_KEY_ENTER);
}

// A screen reaches the terminal in pieces, so every row is waited for; a
// wait returns at once when the row is already there.
TEST(DialogueEndToEnd, TypicalRunFromTheFirstScreenToTheExit) {
  SerialLineEnd line;
  ASSERT_TRUE(line.ready()) << "no pseudo-terminal for the serial line";
  SessionOptions options;
  options.arguments = {"--com1", line.slavePath()};
  TerminalSession session(options);

  ASSERT_TRUE(session.waitForRow(10, " Press <ENTER> to continue:")) << session.screenDump();
  EXPECT_TRUE(session.waitForRow(1, "KZ-417 NMEA Sentence Download                                        Version 1.0"))
      << session.screenDump();
  EXPECT_TRUE(session.waitForText(25, "Enter 'QUIT' to exit")) << session.screenDump();
  EXPECT_TRUE(session.waitForRow(6, " A connection diagram between the computer and KZ417 is provided in the KZ417"))
      << session.screenDump();
  EXPECT_TRUE(session.waitForRow(7, " users manual and in this program.  Information regarding the NMEA sentence"))
      << session.screenDump();
  EXPECT_TRUE(session.waitForRow(8, " formats can be found on the Internet.")) << session.screenDump();
  session.press(VTERM_KEY_ENTER);

  ASSERT_TRUE(session.waitForRow(19, "c)  Press <ENTER> to continue:")) << session.screenDump();
  EXPECT_TRUE(session.waitForRow(4, "a)  Place the KZ-417 into programming mode by pressing and holding the UP and"))
      << session.screenDump();
  EXPECT_TRUE(session.waitForRow(6, "    show 'rdY'.")) << session.screenDump();
  EXPECT_TRUE(session.waitForRow(12, "       DB-9 Pin 3  -------> KZ-417 Cable #2, White wire (channel 4 input)"))
      << session.screenDump();
  EXPECT_TRUE(session.waitForRow(17, "       DB-25 Pin 7 -------> GROUND")) << session.screenDump();
  EXPECT_TRUE(session.waitFor([&] { return session.cell(6, 10).foreground == ansiIndexOfPcColour(15); }));
  EXPECT_EQ(session.cell(6, 15).foreground, session.cell(6, 5).foreground);
  EXPECT_NE(session.cell(6, 10).foreground, session.cell(6, 15).foreground);
  session.press(VTERM_KEY_ENTER);

  ASSERT_TRUE(session.waitForRow(4, " Enter the COM port number to use (1 or 2) and press <ENTER>   :"))
      << session.screenDump();
  answer(session, "1");
  ASSERT_TRUE(session.waitForRow(5, " Enter the memory location number for the new sentence (1 - 10):"))
      << session.screenDump();
  answer(session, "3");
  ASSERT_TRUE(session.waitForRow(12, " Enter the address field: $")) << session.screenDump();
  EXPECT_TRUE(session.waitForRow(8, " E.g. If you wanted to store the sentence $INBOD, you would enter INBOD."))
      << session.screenDump();
  answer(session, "inbod");
  ASSERT_TRUE(session.waitForRow(8, " Commas to count in:")) << session.screenDump();
  EXPECT_TRUE(session.waitForRow(4, " Enter the total number of commas to count in until the desired data field"))
      << session.screenDump();
  EXPECT_TRUE(session.waitForRow(12, "")) << session.screenDump();
  answer(session, "1");
  ASSERT_TRUE(session.waitForRow(22, " Ready to transmit, is the sentence above correct (Y/N):"))
      << session.screenDump();
  EXPECT_TRUE(line.received().empty());
  answer(session, "y");

  // The download takes about two seconds; the line shows all the while.
  ASSERT_TRUE(session.waitForRow(22, " Downloading sentence, please wait...")) << session.screenDump();
  ASSERT_TRUE(session.waitForText(22, "Did the display on the KZ-417 show 'Good' (Y/N):")) << session.screenDump();
  ASSERT_TRUE(session.waitFor([&] { return line.received().size() >= 100; })) << line.received().size();
  const std::vector<unsigned char>& bytes = line.received();
  ASSERT_EQ(bytes.size(), 100u);
  // Slot 3: "2" as the slot character, slot term 32, so the repeated check
  // byte is 0x7E XOR 0x20.
  const std::vector<unsigned char> first = {0x24, 0x32, 0x49, 0x4E, 0x42, 0x4F, 0x44, 0x01, 0x31, 0x7E};
  const std::vector<unsigned char> repeated = {0x24, 0x32, 0x49, 0x4E, 0x42, 0x4F, 0x44, 0x01, 0x31, 0x5E};
  EXPECT_EQ(std::vector<unsigned char>(bytes.begin(), bytes.begin() + 10), first);
  for (std::size_t f = 1; f < 10; ++f)
    EXPECT_EQ(std::vector<unsigned char>(bytes.begin() + 10 * f, bytes.begin() + 10 * f + 10), repeated) << f;
  EXPECT_TRUE(session.waitForRow(8, " Commas to count in: 1")) << session.screenDump();
  answer(session, "y");

  ASSERT_TRUE(session.waitForRow(22, " Would you like to download another sentence (Y/N):")) << session.screenDump();
  answer(session, "n");
  EXPECT_EQ(session.waitForExit(), 0) << session.screenDump();
}

}  // namespace
}  // namespace kz417::testing
