/*
 * Runs a program in a pseudo-terminal and shows a test what a user would see. The constructor
 * opens the terminal, starts the child on its slave side and sets up a libvterm screen of the same
 * size. Output moves only when pump() runs: it reads the master and hands the bytes to feed(),
 * which logs them and lets libvterm update the screen and call back for properties, bells and
 * replies. The waits call pump() until a condition holds or time is up, while the plain getters
 * answer from what has been read so far. Keys go the other way, through libvterm's encoder into
 * keyboardBytes_ and out by flushKeyboard().
 */
#include "e2e/terminal_session.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <thread>

namespace kz417::testing {

namespace {

using Clock = std::chrono::steady_clock;

// The lead byte tells the length, and each later byte carries six bits. U+2550 takes the
// three-byte branch: 0xE0 | 2, 0x80 | 0x15, 0x80 | 0x10, so E2 95 90.
void appendUtf8(std::string& out, std::uint32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

// The default test comes first because libvterm marks a default colour with a flag beside its
// ordinary indexed or RGB form; tested later, it would be taken for a chosen colour.
int colourIndex(const VTermColor& colour, bool foreground) {
  if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&colour) : VTERM_COLOR_IS_DEFAULT_BG(&colour)) return -1;
  if (VTERM_COLOR_IS_INDEXED(&colour)) return colour.indexed.idx;
  return -2;  // a direct RGB colour: the tool never sends one
}

// The old flags are read first so that only FD_CLOEXEC changes.
void setCloseOnExec(int fd) { fcntl(fd, F_SETFD, fcntl(fd, F_GETFD) | FD_CLOEXEC); }

}  // namespace

int ansiIndexOfPcColour(int pcColour) {
  // PC: black, blue, green, cyan, red, magenta, brown, light grey.
  // ANSI: black, red, green, yellow, blue, magenta, cyan, white.
  static constexpr std::array<int, 8> ansi = {0, 4, 2, 6, 1, 5, 3, 7};
  // The low three bits choose the hue and bit 3 keeps the brightness. PC 4 (red) gives 1, and PC
  // 12 (bright red) gives 1 + 8 = 9.
  return ansi[pcColour & 7] + (pcColour & 8);
}

TerminalSession::TerminalSession(SessionOptions options) : options_(std::move(options)) {
  winsize size{};
  size.ws_row = static_cast<unsigned short>(options_.rows);
  size.ws_col = static_cast<unsigned short>(options_.columns);
  if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) throw std::runtime_error("openpty failed");
  // A master descriptor inherited by the program would keep the terminal alive after hangUp()
  // closes ours, and no hangup would reach it.
  setCloseOnExec(master_);
  setCloseOnExec(slave_);
  // Taken before the program starts, so this is the state a test can later compare with
  // currentTermios().
  tcgetattr(slave_, &initialTermios_);
  int stderrPipe[2] = {-1, -1};
  if (options_.stderrToPipe) {
    if (pipe2(stderrPipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    stderrPipe_ = stderrPipe[0];
  }

  // What ChildProcess starts the program with: its words, its environment,
  // its standard streams.
  const std::string program = options_.program.empty() ? std::string(KZ417_BINARY) : options_.program;
  std::vector<std::string> argumentStrings{program};
  argumentStrings.insert(argumentStrings.end(), options_.arguments.begin(), options_.arguments.end());
  std::vector<std::string> environmentStrings{"LC_CTYPE=" + options_.ctype, "PATH=/usr/local/bin:/usr/bin:/bin"};
  // An empty term leaves the variable out altogether, which differs from an empty value.
  if (!options_.term.empty()) environmentStrings.push_back("TERM=" + options_.term);
  for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"})
    if (const char* value = std::getenv(name)) environmentStrings.push_back(std::string(name) + "=" + value);
  environmentStrings.insert(environmentStrings.end(), options_.extraEnvironment.begin(),
                            options_.extraEnvironment.end());
  const int devNull = options_.stdinFromDevNull ? open("/dev/null", O_RDONLY | O_CLOEXEC) : -1;
  const int stdoutFile = options_.stdoutPath.empty()
                             ? -1
                             : open(options_.stdoutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (!options_.stdoutPath.empty() && stdoutFile < 0) throw std::runtime_error("cannot create " + options_.stdoutPath);

  ChildSetup setup;
  // Each stream falls back to the slave unless an option gave it a descriptor of its own.
  setup.input = devNull >= 0 ? devNull : slave_;
  setup.output = stdoutFile >= 0 ? stdoutFile : slave_;
  setup.error = stderrPipe[1] >= 0 ? stderrPipe[1] : slave_;
  setup.ownSession = true;
  if (!options_.noControllingTerminal) setup.controllingTerminal = slave_;
  setup.environment = std::move(environmentStrings);
  process_ = ChildProcess(argumentStrings, setup);
  // The child has its own copies by now. Closing ours leaves the write end of the pipe to the
  // program's side.
  if (devNull >= 0) close(devNull);
  if (stdoutFile >= 0) close(stdoutFile);
  if (stderrPipe[1] >= 0) close(stderrPipe[1]);
  // pump() reads until nothing is left, which would block on a descriptor in blocking mode. The
  // slave is a separate open file, so the program's own reads and writes stay as they were.
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  if (stderrPipe_ >= 0) fcntl(stderrPipe_, F_SETFL, fcntl(stderrPipe_, F_GETFL) | O_NONBLOCK);

  vterm_ = vterm_new(options_.rows, options_.columns);
  vterm_set_utf8(vterm_, 1);
  // Both encoded keys and replies to the program's queries come out through this callback.
  vterm_output_set_callback(vterm_, &TerminalSession::onOutput, this);
  screen_ = vterm_obtain_screen(vterm_);
  // libvterm keeps the pointer: one table for every session.
  static const VTermScreenCallbacks callbacks = [] {
    VTermScreenCallbacks table{};
    table.settermprop = &TerminalSession::onTermProp;
    table.bell = &TerminalSession::onBell;
    return table;
  }();
  vterm_screen_set_callbacks(screen_, &callbacks, this);
  // Without this the libvterm screen has no second buffer, and a switch to the alternate screen
  // would not be reported to onTermProp.
  vterm_screen_enable_altscreen(screen_, 1);
  vterm_screen_reset(screen_, 1);
}

// The program is stopped while its terminal is still open, so it does not first meet a hangup
// caused by the clean-up.
TerminalSession::~TerminalSession() {
  process_.stop();
  if (vterm_ != nullptr) vterm_free(vterm_);
  for (int fd : {master_, slave_, stderrPipe_})
    if (fd >= 0) close(fd);
}

int TerminalSession::onTermProp(VTermProp prop, VTermValue* value, void* user) {
  auto* self = static_cast<TerminalSession*>(user);
  switch (prop) {
    case VTERM_PROP_CURSORVISIBLE: self->cursorVisible_ = value->boolean != 0; break;
    case VTERM_PROP_CURSORBLINK: self->cursorBlink_ = value->boolean != 0; break;
    case VTERM_PROP_CURSORSHAPE: self->cursorShape_ = value->number; break;
    case VTERM_PROP_ALTSCREEN: self->altScreen_ = value->boolean != 0; break;
    case VTERM_PROP_TITLE: self->title_ = value->string != nullptr ? value->string : ""; break;
    default: break;
  }
  // A result of 1 tells libvterm that the property was accepted; it does not store a value that is
  // refused.
  return 1;
}

int TerminalSession::onBell(void* user) {
  ++static_cast<TerminalSession*>(user)->bells_;
  return 1;
}

// This only queues. It runs inside libvterm calls, and the sending is left to whoever made the
// call.
void TerminalSession::onOutput(const char* bytes, std::size_t length, void* user) {
  static_cast<TerminalSession*>(user)->keyboardBytes_.append(bytes, length);
}

void TerminalSession::flushKeyboard() {
  // After hangUp() nobody can receive the keys, so they are dropped rather than kept.
  if (master_ < 0) {
    keyboardBytes_.clear();
    return;
  }
  std::size_t sent = 0;
  while (sent < keyboardBytes_.size()) {
    const ssize_t n = write(master_, keyboardBytes_.data() + sent, keyboardBytes_.size() - sent);
    if (n > 0) {
      sent += static_cast<std::size_t>(n);
    } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
      pump(1ms);  // the program reads slowly: let its output drain meanwhile
    } else {
      break;  // the program is gone
    }
  }
  keyboardBytes_.erase(0, sent);
}

// libvterm calls onTermProp, onBell and onOutput before vterm_input_write returns, so the fields
// already match these bytes when it does.
void TerminalSession::feed(const char* bytes, std::size_t length) {
  output_.append(bytes, length);
  vterm_input_write(vterm_, bytes, length);
  // Answers to the program's queries (cursor position and the like).
  if (!keyboardBytes_.empty()) flushKeyboard();
}

bool TerminalSession::pump(Timeout timeout) {
  if (master_ < 0) {
    // Hung up: nothing more to read, only the exit to see.
    const auto deadline = Clock::now() + timeout;
    do {
      if (process_.exitStatus()) break;
      std::this_thread::sleep_for(1ms);
    } while (Clock::now() < deadline);
    // False here also ends the loops that drain output until pump() finds none.
    return false;
  }
  std::array<pollfd, 2> fds{};
  fds[0] = {master_, POLLIN, 0};
  fds[1] = {stderrPipe_, POLLIN, 0};
  const nfds_t count = stderrPipe_ >= 0 ? 2 : 1;
  bool any = false;
  if (poll(fds.data(), count, static_cast<int>(timeout.count())) > 0) {
    std::array<char, 4096> buffer{};
    // Either descriptor may have woken the poll. Both are non-blocking, so reading the idle one
    // simply ends its loop. The session's own slave descriptor keeps the master readable without
    // an error after the program ends.
    for (;;) {
      const ssize_t n = read(master_, buffer.data(), buffer.size());
      if (n <= 0) break;
      feed(buffer.data(), static_cast<std::size_t>(n));
      any = true;
    }
    if (stderrPipe_ >= 0) {
      for (;;) {
        const ssize_t n = read(stderrPipe_, buffer.data(), buffer.size());
        if (n <= 0) break;
        stderr_.append(buffer.data(), static_cast<std::size_t>(n));
        any = true;
      }
    }
  }
  return any;
}

// The condition is tested before the clock, so one that already holds succeeds even with a zero
// timeout.
bool TerminalSession::waitFor(const std::function<bool()>& condition, Timeout timeout) {
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    if (condition()) return true;
    // The time left is read once: read again after a preemption it could be
    // negative, and poll() takes a negative timeout as "forever".
    const auto left = deadline - Clock::now();
    if (left <= Clock::duration::zero()) return false;
    // Rounding up keeps the last fraction from becoming a zero timeout that spins: 0.4 ms left
    // polls for 1 ms. The 20 ms cap is for conditions such as the exit, which may bring no output
    // to wake the poll.
    pump(std::min<Timeout>(std::chrono::ceil<Timeout>(left), 20ms));
  }
}

// Output does not end the wait early; the whole duration is always used.
void TerminalSession::settle(Timeout duration) {
  const auto deadline = Clock::now() + duration;
  for (;;) {
    const auto left = deadline - Clock::now();
    if (left <= Clock::duration::zero()) return;
    pump(std::chrono::ceil<Timeout>(left));
  }
}

ScreenState& ScreenState::row(int number, std::string text) {
  rows.push_back({number, std::move(text), true});
  return *this;
}

ScreenState& ScreenState::holding(int number, std::string text) {
  rows.push_back({number, std::move(text), false});
  return *this;
}

ScreenState& ScreenState::cursor(int row, int column) {
  cursorRow = row;
  cursorColumn = column;
  return *this;
}

// Works on the screen as last read and does not pump. A row outside the screen reads as empty
// text.
std::string TerminalSession::differencesFrom(const ScreenState& expected) {
  std::string differences;
  for (const ScreenState::Row& wanted : expected.rows) {
    const std::string shown = rowText(wanted.row);
    const bool matches = wanted.whole ? shown == wanted.text : shown.find(wanted.text) != std::string::npos;
    if (!matches)
      differences += "row " + std::to_string(wanted.row) + (wanted.whole ? " is not \"" : " does not hold \"") +
                     wanted.text + "\"\n";
  }
  // A part left unset is not compared, and the message fills it with the actual value. With only
  // row 5 expected and the cursor at 7,12 it says "cursor at 7,12, not 5,12".
  if ((expected.cursorRow && cursorRow() != *expected.cursorRow) ||
      (expected.cursorColumn && cursorColumn() != *expected.cursorColumn))
    differences += "cursor at " + std::to_string(cursorRow()) + "," + std::to_string(cursorColumn()) +
                   ", not " + std::to_string(expected.cursorRow.value_or(cursorRow())) + "," +
                   std::to_string(expected.cursorColumn.value_or(cursorColumn())) + "\n";
  return differences;
}

::testing::AssertionResult TerminalSession::waitForScreen(const ScreenState& expected, Timeout timeout) {
  if (waitFor([&] { return differencesFrom(expected).empty(); }, timeout)) return ::testing::AssertionSuccess();
  // Nothing is read between the last failed check and this line, so the message and the dump show
  // the same screen.
  return ::testing::AssertionFailure() << differencesFrom(expected) << screenDump();
}

bool TerminalSession::waitForText(int row, std::string_view text, Timeout timeout) {
  return waitFor([&] { return rowText(row).find(text) != std::string::npos; }, timeout);
}

bool TerminalSession::waitForRow(int row, std::string_view text, Timeout timeout) {
  return waitFor([&] { return rowText(row) == text; }, timeout);
}

std::optional<int> TerminalSession::waitForExit(Timeout timeout) {
  // Waiting through waitFor() keeps reading the terminal, so a program with much left to write is
  // not stuck on a full buffer. The result is not needed, since the status is asked for again
  // below.
  waitFor([&] { return process_.exitStatus().has_value(); }, timeout);
  const std::optional<int> status = process_.exitStatus();
  if (status) {
    // The program is gone: what it wrote last is all in the buffer.
    while (pump(0ms)) {
    }
  }
  return status;
}

bool TerminalSession::running() { return !process_.exitStatus(); }

// Takes only what has arrived by now, without waiting. For the complete text, call waitForExit()
// first.
std::string TerminalSession::stderrText() {
  while (pump(0ms)) {
  }
  return stderr_;
}

ScreenCell TerminalSession::cell(int row, int column) {
  VTermScreenCell raw{};
  // libvterm counts from 0, so cell(1, 1) is its position 0,0.
  vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &raw);
  ScreenCell result;
  if (raw.chars[0] == 0) {
    result.text = " ";
  } else {
    // Combining marks follow the base character in the same cell, up to the first zero.
    for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && raw.chars[i] != 0; ++i) appendUtf8(result.text, raw.chars[i]);
  }
  result.foreground = colourIndex(raw.fg, true);
  result.background = colourIndex(raw.bg, false);
  result.bold = raw.attrs.bold != 0;
  result.blink = raw.attrs.blink != 0;
  result.reverse = raw.attrs.reverse != 0;
  return result;
}

std::string TerminalSession::rowText(int row) {
  std::string text;
  if (row < 1 || row > options_.rows) return text;
  for (int column = 1; column <= options_.columns; ++column) text += cell(row, column).text;
  // On a blank row the search gives npos, and npos + 1 wraps to 0, so everything is erased. For
  // "OK  " it gives 1, and erasing starts at 2. Blanks with a coloured background go too.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

std::string TerminalSession::screenDump() {
  std::string dump;
  for (int row = 1; row <= options_.rows; ++row) {
    // The extra blank before one-digit numbers keeps the rows aligned.
    dump += (row < 10 ? " " : "") + std::to_string(row) + "|" + rowText(row) + "\n";
  }
  return dump;
}

int TerminalSession::cursorRow() {
  VTermPos position{};
  vterm_state_get_cursorpos(vterm_obtain_state(vterm_), &position);
  return position.row + 1;
}

int TerminalSession::cursorColumn() {
  VTermPos position{};
  vterm_state_get_cursorpos(vterm_obtain_state(vterm_), &position);
  return position.col + 1;
}

// This and the getters below return what the callbacks last stored and read nothing themselves, so
// wait or settle before asking.
bool TerminalSession::cursorVisible() { return cursorVisible_; }
int TerminalSession::cursorShape() { return cursorShape_; }
bool TerminalSession::cursorBlinks() { return cursorBlink_; }
bool TerminalSession::altScreen() { return altScreen_; }
int TerminalSession::bellCount() { return bells_; }

void TerminalSession::type(std::string_view bytes) {
  keyboardBytes_.append(bytes);
  flushKeyboard();
}

void TerminalSession::typeText(std::u32string_view text, VTermModifier modifiers) {
  for (char32_t c : text) vterm_keyboard_unichar(vterm_, static_cast<std::uint32_t>(c), modifiers);
  flushKeyboard();
}

// Each byte is encoded as one character, so text beyond ASCII needs the char32_t overload.
void TerminalSession::typeText(std::string_view asciiText) {
  for (char c : asciiText) vterm_keyboard_unichar(vterm_, static_cast<unsigned char>(c), VTERM_MOD_NONE);
  flushKeyboard();
}

// The encoder follows the modes in the output read so far. Wait for the program's screen first, or
// a key may be encoded for the modes before it.
void TerminalSession::press(VTermKey key, VTermModifier modifiers) {
  vterm_keyboard_key(vterm_, key, modifiers);
  flushKeyboard();
}

void TerminalSession::pressFunctionKey(int number, VTermModifier modifiers) {
  press(static_cast<VTermKey>(VTERM_KEY_FUNCTION(number)), modifiers);
}

void TerminalSession::ctrl(char letter) {
  // libvterm encodes Ctrl-I, Ctrl-J, Ctrl-M and Ctrl-[ in its CSI u form;
  // terminals send the plain control codes, as for every other letter.
  switch (letter) {
    case 'i': case 'I': case 'j': case 'J': case 'm': case 'M': case '[':
      // Keeping the low five bits gives the control code: 'm' (0x6D) becomes 0x0D and '[' (0x5B)
      // becomes 0x1B.
      type(std::string(1, static_cast<char>(letter & 0x1F)));
      return;
    default:
      break;
  }
  // Both cases name the same key: 'C' goes in as 'c' and is sent as 0x03.
  const char lower = (letter >= 'A' && letter <= 'Z') ? static_cast<char>(letter - 'A' + 'a') : letter;
  vterm_keyboard_unichar(vterm_, static_cast<unsigned char>(lower), VTERM_MOD_CTRL);
  flushKeyboard();
}

std::string TerminalSession::bytesForKey(VTermKey key, VTermModifier modifiers) {
  // Bytes queued earlier are sent first, so they are not returned as part of this key. The queue
  // is cleared afterwards so that the next flush does not send the key.
  flushKeyboard();
  vterm_keyboard_key(vterm_, key, modifiers);
  std::string bytes = keyboardBytes_;
  keyboardBytes_.clear();
  return bytes;
}

void TerminalSession::resize(int rows, int columns) {
  // Three sizes have to agree: options_ bounds rowText() and screenDump(), libvterm lays out the
  // screen, and the ioctl tells the program. The kernel raises SIGWINCH only if the size really
  // differs.
  options_.rows = rows;
  options_.columns = columns;
  vterm_set_size(vterm_, rows, columns);
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  ioctl(master_, TIOCSWINSZ, &size);
}

// Output not yet read is lost. The value -1 is what pump(), flushKeyboard(), the termios methods
// and the destructor check, so a second call does nothing.
void TerminalSession::hangUp() {
  for (int* fd : {&master_, &slave_}) {
    if (*fd >= 0) close(*fd);
    *fd = -1;
  }
}

void TerminalSession::sendSignal(int signal) { process_.signal(signal); }

// Read through the session's own slave descriptor, so it still works after the program has ended.
// After hangUp() the result is all zeros.
termios TerminalSession::currentTermios() {
  termios settings{};
  if (slave_ >= 0) tcgetattr(slave_, &settings);
  return settings;
}

void TerminalSession::setTermios(const termios& settings) {
  // TCSANOW applies the settings at once, without waiting for pending output.
  if (slave_ >= 0) tcsetattr(slave_, TCSANOW, &settings);
}

bool sameTermios(const termios& a, const termios& b) {
  // Fields are compared one by one, as a memcmp of the whole struct could also compare padding.
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
         std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0 && cfgetispeed(&a) == cfgetispeed(&b) &&
         cfgetospeed(&a) == cfgetospeed(&b);
}

std::string describeTermios(const termios& settings) {
  // Four 32-bit values in octal take at most 12 characters each, so with the labels the text is at
  // most 75 long.
  char text[160];
  std::snprintf(text, sizeof text, "iflag %#o oflag %#o cflag %#o lflag %#o", settings.c_iflag, settings.c_oflag,
                settings.c_cflag, settings.c_lflag);
  std::string result = text;
  result += " cc";
  // Control characters are mostly unprintable, so they are listed as numbers in c_cc order.
  for (cc_t c : settings.c_cc) result += " " + std::to_string(c);
  return result;
}

}  // namespace kz417::testing
