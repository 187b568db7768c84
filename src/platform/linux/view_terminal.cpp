// The live view's terminal on Linux: standard output for the view, the
// controlling terminal (/dev/tty) for the keys, in non-canonical mode
// without echo so that a key counts when it is pressed and prints nothing
// over the view.
#include "platform/view_terminal.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <optional>
#include <string_view>

#include "platform/linux/terminal_keys.h"

namespace kz417 {

struct ViewTerminal::State {
  int keyboard = -1;                  // the terminal opened for its keys, or -1
  std::optional<termios> original;    // its settings before
  termios forKeys{};                  // the settings the keys are read with
  TerminalKeys decoder;
};

namespace {

// The terminal for the keys, set up; -1 where none can be read. A
// program in the background would be stopped by changing its terminal's
// settings, so it reads no keys.
int openKeyboard(bool standardInputIsTheSource, std::optional<termios>& original, termios& forKeys) {
  if (standardInputIsTheSource && isatty(STDIN_FILENO) == 1) return -1;
  const int fd = ::open("/dev/tty", O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  termios settings{};
  if (tcgetpgrp(fd) != getpgrp() || tcgetattr(fd, &settings) != 0) {
    ::close(fd);
    return -1;
  }
  original = settings;
  // ISIG stays: Ctrl-C, Ctrl-\ and Ctrl-Z do what they did.
  settings.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  settings.c_cc[VMIN] = 1;
  settings.c_cc[VTIME] = 0;
  forKeys = settings;
  if (tcsetattr(fd, TCSANOW, &settings) != 0) {
    ::close(fd);
    original.reset();
    return -1;
  }
  return fd;
}

}  // namespace

ViewTerminal::ViewTerminal(std::unique_ptr<State> state) : state_(std::move(state)) {}

std::unique_ptr<ViewTerminal> ViewTerminal::open(bool standardInputIsTheSource) {
  if (isatty(STDOUT_FILENO) != 1) return nullptr;
  auto state = std::make_unique<State>();
  state->keyboard = openKeyboard(standardInputIsTheSource, state->original, state->forKeys);
  return std::unique_ptr<ViewTerminal>(new ViewTerminal(std::move(state)));
}

ViewTerminal::~ViewTerminal() {
  if (state_->keyboard < 0) return;
  // Keys pressed for the view do not reach the shell.
  keys();
  if (state_->original) tcsetattr(state_->keyboard, TCSANOW, &*state_->original);
  ::close(state_->keyboard);
}

bool ViewTerminal::readsKeys() const { return state_->keyboard >= 0; }

namespace {

winsize windowSize() {
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0) {
    size.ws_row = 25;
    size.ws_col = 80;
  }
  return size;
}

}  // namespace

int ViewTerminal::rows() const { return windowSize().ws_row; }

int ViewTerminal::columns() const { return windowSize().ws_col; }

std::vector<Key> ViewTerminal::keys() {
  std::vector<Key> keys;
  if (state_->keyboard < 0) return keys;
  // Stopped with Ctrl-Z and brought back with fg, the run finds the
  // terminal as the shell left it, waiting for Enter and echoing.
  termios now{};
  if (tcgetattr(state_->keyboard, &now) == 0 && (now.c_lflag & (ICANON | ECHO)) != 0 &&
      tcgetpgrp(state_->keyboard) == getpgrp())
    tcsetattr(state_->keyboard, TCSANOW, &state_->forKeys);
  std::array<char, 256> bytes{};
  for (;;) {
    const ssize_t count = ::read(state_->keyboard, bytes.data(), bytes.size());
    if (count <= 0) break;  // nothing more typed (EAGAIN), or the terminal is gone
    for (Key key : state_->decoder.feed(std::string_view(bytes.data(), static_cast<std::size_t>(count))))
      keys.push_back(key);
  }
  return keys;
}

void ViewTerminal::write(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

}  // namespace kz417
