#include "platform/linux/terminal.h"

#include <curses.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <term.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <csignal>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "console/cp437.h"
#include "console/program_names.h"
#include "console/run_ended.h"
#include "platform/linux/clock.h"
#include "platform/linux/terminal_keys.h"
#include "platform/linux/termination.h"

namespace kz417 {

namespace {

// Keys are read without curses waiting: the wait is the terminal's
// descriptor watched together with the terminating signals.
constexpr int keyPollMilliseconds = 0;
constexpr double keyWaitSeconds = 1.0;  // then the terminal is looked at again
constexpr double titleWaitSeconds = 0.1;  // while a title is followed
constexpr int escapeDelayMilliseconds = 25;

// curses colour numbers in the PC's order: black, blue, green, cyan, red,
// magenta, brown, light grey.
constexpr std::array<int, 8> pcToCurses = {COLOR_BLACK, COLOR_BLUE, COLOR_GREEN, COLOR_CYAN,
                                           COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

// xterm's window title saved on its stack and taken back (XTWINOPS 22 and 23).
constexpr const char* titlePush = "\033[22;2t";
constexpr const char* titlePop = "\033[23;2t";

// DECSCUSR shapes: the PC cursor blinks.
constexpr int blinkingBlock = 1;
constexpr int blinkingUnderline = 3;

const char* terminalString(const char* name) {
  char* value = tigetstr(name);
  if (value == nullptr || value == reinterpret_cast<char*>(-1)) return nullptr;
  return value;
}

struct WindowSize {
  int rowCount = 0;
  int columnCount = 0;
};

WindowSize terminalSize(int terminal) {
  winsize size{};
  if (ioctl(terminal, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0)
    return {size.ws_row, size.ws_col};
  // Some terminals report no size; terminfo's then.
  return {std::max(tigetnum("lines"), 0), std::max(tigetnum("cols"), 0)};
}

// Where terminal strings sent outside curses' own drawing go (putp would
// send them to standard output). One terminal per process.
std::FILE* stringsOut = nullptr;

int putToTerminal(int character) { return std::fputc(character, stringsOut); }

// Sends a terminal string between refreshes, when curses' own buffer is
// empty, so the order holds.
void sendString(const char* string) {
  tputs(string, 1, putToTerminal);
  std::fflush(stringsOut);
}

// The screens go to the controlling terminal, not to standard output, so
// that a report of --simulate can be redirected while the operator works.
int openControllingTerminal() { return open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC); }

}  // namespace

CursesStyle cursesStyle(int pcForeground, int pcBackground, int terminalColours) {
  const bool blink = pcForeground >= 16;
  const int foreground = pcForeground & 15;
  const bool bright = foreground >= 8;
  CursesStyle style{pcToCurses[foreground & 7], pcToCurses[pcBackground & 7], false, blink};
  if (bright) {
    if (terminalColours >= 16)
      style.foreground += 8;
    else
      style.bold = true;
  }
  return style;
}

Key keyFromCursesCode(int code, const std::map<int, Key>& extendedKeys) {
  if (code >= KEY_F(1) && code <= KEY_F(12)) return static_cast<Key>(static_cast<int>(Key::F1) + code - KEY_F(1));
  switch (code) {
    case KEY_LEFT: return Key::Left;
    case KEY_RIGHT: return Key::Right;
    case KEY_UP: return Key::Up;
    case KEY_DOWN: return Key::Down;
    case KEY_HOME:
    case KEY_A1:    // keypad 7
    case KEY_FIND:  // Home on terminals that send the VT220 Find key
      return Key::Home;
    case KEY_END:
    case KEY_C1:      // keypad 1
    case KEY_SELECT:  // End on terminals that send the VT220 Select key
      return Key::End;
    case KEY_PPAGE:
    case KEY_A3: return Key::PageUp;
    case KEY_NPAGE:
    case KEY_C3: return Key::PageDown;
    case KEY_DC: return Key::Delete;
    case KEY_IC: return Key::Insert;
    case KEY_BACKSPACE: return characterKey(8);
    case KEY_ENTER: return characterKey(13);
    case KEY_BREAK: return Key::Break;
    case KEY_RESIZE: return Key::Resize;
    default: break;
  }
  const auto extended = extendedKeys.find(code);
  return extended != extendedKeys.end() ? extended->second : Key::Unknown;
}

Key keyFromUndecodedSequence(std::string_view parameters, char final) {
  // Some terminals send the VT220 and rxvt Home and End whatever TERM says,
  // and the common modifier form for Ctrl (";5") where the terminal
  // description has no names for the Ctrl keys. Other modifiers are no key
  // of the dialogue's: Alt-Left is not Left.
  const SequenceKey found = sequenceKey(parameters, final);
  if (found.modifier == 1) return found.key;
  if (found.modifier == 5) return withControl(found.key);
  return Key::Unknown;
}

std::optional<std::string> CursesTerminal::unusableReason() {
  const std::string cannotDraw = std::string(downloadProgramName) + " cannot draw its screens: ";
  const std::string namingATerminal = "Start it with TERM=xterm-256color in front of the command.";
  const int terminal = openControllingTerminal();
  if (terminal < 0)
    return cannotDraw + "it has no terminal. Start it in a terminal window or on a console.";
  const auto reason = [&]() -> std::optional<std::string> {
    const char* type = std::getenv("TERM");
    if (type == nullptr || *type == '\0')
      return cannotDraw + "TERM is not set (it names the type of terminal). " + namingATerminal;
    int error = 0;
    use_tioctl(TRUE);
    if (setupterm(nullptr, terminal, &error) != OK)
      return cannotDraw + "the terminal type '" + type + "' (TERM) is not known here. " + namingATerminal;
    // A terminal that cannot put the cursor on a row and column (dumb, a
    // printing terminal) would show nothing of the screens.
    const bool addressable = terminalString("cup") != nullptr;
    const WindowSize size = terminalSize(terminal);
    del_curterm(cur_term);
    if (!addressable)
      return cannotDraw + "the terminal type '" + type + "' (TERM) cannot move the cursor to a row and column. " +
             "Start it in a terminal window, with TERM=xterm-256color in front of the command.";
    // In short lines, which a terminal too narrow for the screens shows
    // whole.
    if (size.rowCount < screenRows || size.columnCount < screenColumns)
      return std::string(downloadProgramName) + " needs a terminal\nof at least 80 columns by 25 rows;\nthis one has " +
             std::to_string(size.columnCount) + " columns by " + std::to_string(size.rowCount) +
             " rows.\nEnlarge the window and start it again.";
    return std::nullopt;
  }();
  close(terminal);
  return reason;
}

CursesTerminal::CursesTerminal() {
  // Only the character type comes from the environment: UTF-8 output of the
  // CP437 glyphs. Without it ncurses takes every byte for ISO-8859-1.
  std::setlocale(LC_CTYPE, "");
  const int output = openControllingTerminal();
  const int input = output >= 0 ? fcntl(output, F_DUPFD_CLOEXEC, 0) : -1;
  terminalOut_ = output >= 0 ? fdopen(output, "w") : nullptr;
  terminalIn_ = input >= 0 ? fdopen(input, "r") : nullptr;
  if (terminalOut_ != nullptr && terminalIn_ != nullptr) {
    use_tioctl(TRUE);
    curses_ = newterm(nullptr, terminalOut_, terminalIn_);
  }
  if (curses_ == nullptr) {
    if (terminalOut_ != nullptr) std::fclose(terminalOut_);
    else if (output >= 0) close(output);
    if (terminalIn_ != nullptr) std::fclose(terminalIn_);
    else if (input >= 0) close(input);
    throw std::runtime_error("the terminal cannot be set up");
  }
  terminal_ = output;
  stringsOut = terminalOut_;
  // Ctrl-C, Ctrl-S, Ctrl-Q, Ctrl-Z and Ctrl-\ are keys, not signals or flow
  // control; Enter is 13 and Ctrl-J 10.
  raw();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  keypad(stdscr, TRUE);
  set_escdelay(escapeDelayMilliseconds);
  wtimeout(stdscr, keyPollMilliseconds);
  curs_set(0);
  if (has_colors() == TRUE) {
    start_color();
    colours_ = COLORS;
  }

  // Ctrl-arrows and friends have no fixed curses codes: terminfo names them,
  // and their codes differ between terminals. Terminals without the names
  // (the Linux console, screen) leave the Ctrl-letter twins.
  const std::pair<const char*, Key> extendedNames[] = {
      {"kLFT5", Key::CtrlLeft}, {"kRIT5", Key::CtrlRight},   {"kEND5", Key::CtrlEnd},
      {"kHOM5", Key::CtrlHome}, {"kNXT5", Key::CtrlPageDown}, {"kPRV5", Key::CtrlPageUp},
  };
  for (const auto& [name, key] : extendedNames) {
    const char* sequence = terminalString(name);
    if (sequence == nullptr) continue;
    const int code = key_defined(sequence);
    if (code > 0) extendedKeys_[code] = key;
  }

  // A glyph the locale cannot show, or one that takes two columns, would
  // break the 80-column layout: a question mark stands in.
  for (int code = 0; code < 256; ++code) {
    const char32_t glyph = cp437Glyph(static_cast<std::uint8_t>(code));
    wchar_t shown = static_cast<wchar_t>(glyph);
    char bytes[MB_LEN_MAX];
    std::mbstate_t state{};
    if (std::wcrtomb(bytes, shown, &state) == static_cast<std::size_t>(-1) || wcwidth(shown) != 1) shown = L'?';
    glyphs_[code] = shown;
  }
}

CursesTerminal::~CursesTerminal() {
  if (titleChanged_) {
    // A status line is switched off; xterm's title comes off its stack.
    if (const char* off = terminalString("dsl"))
      sendString(off);
    else
      sendString(titlePop);
  }
  if (shapeChanged_) {
    // endwin shows the cursor again but leaves its shape as we set it.
    if (const char* reset = terminalString("Se"))
      sendString(reset);
    else if (const char* shape = terminalString("Ss"))
      sendString(tiparm(shape, 0));
  }
  curs_set(1);
  keypad(stdscr, FALSE);
  endwin();
  delscreen(curses_);
  stringsOut = nullptr;
  std::fclose(terminalIn_);
  std::fclose(terminalOut_);
}

bool CursesTerminal::bigEnough() const { return LINES >= screenRows && COLS >= screenColumns; }

void CursesTerminal::show(const ScreenConsole& screen) {
  if (&screen != &shown_) shown_ = screen;
  if (!bigEnough()) {
    tooSmall_ = true;
    drawTooSmallNotice();
    return;
  }
  if (tooSmall_) {
    // The notice goes and the whole model comes back.
    tooSmall_ = false;
    wclear(stdscr);
  }
  draw(screen);
}

void CursesTerminal::drawTooSmallNotice() {
  werase(stdscr);
  const std::string notice = "Enlarge the terminal to 80 x 25 (now " + std::to_string(COLS) + " x " +
                             std::to_string(LINES) + ")";
  mvwaddnstr(stdscr, 0, 0, notice.c_str(), std::max(COLS - 1, 0));
  curs_set(0);
  wrefresh(stdscr);
}

short CursesTerminal::colourPair(int foreground, int background) {
  // Pair 0 is white on black, and ncurses sets it explicitly (the terminal's
  // own default colours are not taken). Every refresh ends by going back to
  // pair 0, so the normal colours in a pair of their own would cost a colour
  // change on each side of every refresh: 34 bytes for one typed character.
  if (foreground == COLOR_WHITE && background == COLOR_BLACK) return 0;
  const int key = foreground * 256 + background;
  const auto found = pairs_.find(key);
  if (found != pairs_.end()) return found->second;
  // Pairs are made as colours are first used; this tool uses three.
  const int next = static_cast<int>(pairs_.size()) + 1;
  if (next >= COLOR_PAIRS || next > SHRT_MAX) return 0;
  const auto pair = static_cast<short>(next);
  init_pair(pair, static_cast<short>(foreground), static_cast<short>(background));
  pairs_[key] = pair;
  return pair;
}

void CursesTerminal::draw(const ScreenConsole& screen) {
  for (int row = 1; row <= screenRows; ++row) {
    for (int column = 1; column <= screenColumns; ++column) {
      const Cell& cell = screen.cell(row, column);
      attr_t attributes = A_NORMAL;
      short pair = 0;
      const CursesStyle style = cursesStyle(cell.foreground, cell.background, colours_);
      if (style.blink) attributes |= A_BLINK;
      if (style.bold) attributes |= A_BOLD;
      if (colours_ > 0)
        pair = colourPair(style.foreground, style.background);
      else if ((cell.background & 7) != colourBlack)
        attributes |= A_REVERSE;
      const wchar_t text[2] = {glyphs_[cell.code], L'\0'};
      cchar_t shown;
      setcchar(&shown, text, attributes, pair, nullptr);
      // The bottom-right cell answers ERR (the cursor cannot move on), but
      // it is drawn.
      mvwadd_wch(stdscr, row - 1, column - 1, &shown);
    }
  }
  const CursorShape shape = screen.cursorShape();
  const int cursorColumn = std::min(screen.cursorColumn(), screenColumns);
  wmove(stdscr, screen.cursorRow() - 1, cursorColumn - 1);
  if (shape == CursorShape::Hidden) {
    curs_set(0);
  } else {
    setCursorShape(shape);
    curs_set(1);
  }
  // ncurses sends only the cells that changed since the last refresh, and
  // with them the cursor's shape.
  wrefresh(stdscr);
}

void CursesTerminal::setCursorShape(CursorShape shape) {
  if (cursorShape_ == shape) return;
  cursorShape_ = shape;
  const char* setShape = terminalString("Ss");
  if (setShape == nullptr) return;
  // No terminal draws a half block: a full block tells insert mode apart.
  sendString(tiparm(setShape, shape == CursorShape::HalfBlock ? blinkingBlock : blinkingUnderline));
  shapeChanged_ = true;
}

void CursesTerminal::beep() { ::beep(); }

void CursesTerminal::followTitle(std::function<std::optional<std::string>()> newTitle) {
  newTitle_ = std::move(newTitle);
}

void CursesTerminal::updateTitle() {
  if (!newTitle_) return;
  const std::optional<std::string> title = newTitle_();
  if (!title) return;
  // A terminal with a status line (tmux) names its strings; one that knows
  // xterm's title controls says so (XT); any other has no title to set.
  const char* toStatusLine = terminalString("tsl");
  const char* fromStatusLine = terminalString("fsl");
  const bool xtermTitle = tigetflag("XT") > 0;
  if ((toStatusLine == nullptr || fromStatusLine == nullptr) && !xtermTitle) return;
  // Only printable characters: a control character would end the title early.
  std::string text = *title;
  for (char& c : text)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  if (toStatusLine != nullptr && fromStatusLine != nullptr) {
    sendString(tiparm(toStatusLine, 0));
    std::fputs(text.c_str(), stringsOut);
    sendString(fromStatusLine);
  } else {
    // The terminal's own title is kept on its stack, for the end.
    if (!titleChanged_) sendString(titlePush);
    sendString(("\033]2;" + text + "\a").c_str());
  }
  titleChanged_ = true;
}

void CursesTerminal::dropTypeahead() { flushinp(); }

Key CursesTerminal::nextKey() {
  for (;;) {
    throwIfTerminationRequested();
    wint_t character = 0;
    const int result = wget_wch(stdscr, &character);
    if (result == ERR) {
      // No key yet; or the terminal is gone, and every read fails at once:
      // end as a hang-up would.
      pollfd input{terminal_, POLLIN, 0};
      if (poll(&input, 1, 0) > 0 && (input.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0)
        throw RunEnded{128 + SIGHUP};
      // Until a key comes, or a signal: a terminating one ends the run at
      // once, a resize comes back from curses as a key.
      updateTitle();
      const double wait = newTitle_ ? titleWaitSeconds : keyWaitSeconds;
      if (waitForInputUnlessTerminated(terminal_, MonotonicClock().now() + wait) == InputWait::Terminated)
        throwIfTerminationRequested();
      continue;
    }
    Key key = Key::Unknown;
    if (result == KEY_CODE_YES) {
      if (character == KEY_RESIZE) {
        // The terminal may have cleared or reflowed: repaint everything.
        wclear(stdscr);
        show(shown_);
      }
      key = keyFromCursesCode(static_cast<int>(character), extendedKeys_);
    } else if (character == 27) {
      key = afterEscape();
    } else {
      key = keyFromCharacter(static_cast<char32_t>(character));
    }
    // A key typed while the screen cannot be shown was typed blind: it is no
    // answer. What was typed before the terminal shrank stays.
    if (tooSmall_ && key != Key::Resize) {
      ::beep();
      continue;
    }
    return key;
  }
}

// Esc alone is a key; Esc with more right behind it (within the escape
// delay) is an Alt combination or a sequence terminfo does not know, taken
// whole as one key.
Key CursesTerminal::afterEscape() {
  wtimeout(stdscr, 0);
  wint_t character = 0;
  const int result = wget_wch(stdscr, &character);
  Key key = Key::Unknown;
  if (result == ERR) {
    key = characterKey(27);
  } else if (result == OK && (character == '[' || character == 'O')) {
    const bool controlSequence = character == '[';
    // Parameters and intermediates (a control sequence's only), then one
    // final byte.
    std::string parameters;
    while (wget_wch(stdscr, &character) == OK) {
      if (!controlSequence || character < 0x20 || character > 0x3F) {
        if (character >= 0x40 && character <= 0x7E)
          key = keyFromUndecodedSequence(parameters, static_cast<char>(character));
        break;
      }
      parameters.push_back(static_cast<char>(character));
    }
  }
  wtimeout(stdscr, keyPollMilliseconds);
  return key;
}

}  // namespace kz417
