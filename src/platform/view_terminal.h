#pragma once

// The terminal that kz417-fields draws its live view on, and the keys that
// scroll it. The Linux and Win32 twins of view_terminal.cpp define it.

#include <memory>
#include <string>
#include <vector>

#include "console/key.h"

namespace kz417 {

class ViewTerminal {
 public:
  // Standard output's terminal, or nothing when standard output is not
  // one. The keys typed at it are read without echo and without waiting
  // for Enter, unless standard input is the source and that terminal (what
  // is typed is then the bus). Ctrl-C stays the stop signal it was.
  static std::unique_ptr<ViewTerminal> open(bool standardInputIsTheSource);
  ~ViewTerminal();  // the terminal's settings as they were, keys typed meanwhile dropped
  ViewTerminal(const ViewTerminal&) = delete;
  ViewTerminal& operator=(const ViewTerminal&) = delete;

  // Whether keys() can bring any: the last line of a tall view says so.
  bool readsKeys() const;
  // The window's size now, as it may change between two draws.
  int rows() const;
  int columns() const;
  // The keys typed since the last call, without waiting; named keys for
  // the arrows, PgUp, PgDn, Home and End.
  std::vector<Key> keys();
  // Writes the view's text, with the few escape sequences of a block drawn
  // in place (cursor up, erase to the end of the line or the screen), and
  // flushes it. A Linux terminal takes the bytes as they are; a Windows
  // console gets them through its own calls, since not every console
  // carries the sequences out.
  void write(const std::string& text);

  struct State;  // the platform's own

 private:
  explicit ViewTerminal(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace kz417
