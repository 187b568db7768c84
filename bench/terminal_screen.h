#pragma once

#include <vterm.h>

#include <cstdint>
#include <string>
#include <vector>

namespace kz417::bench {

// What a terminal shows of the bytes a program writes to it: libvterm's
// screen, with a count of the cells the program made it write.
class TerminalScreen {
 public:
  struct Cell {
    std::uint32_t character;
    std::uint32_t foreground;
    std::uint32_t background;
    std::uint32_t attributes;
    bool operator==(const Cell&) const = default;
  };
  using Snapshot = std::vector<Cell>;

  TerminalScreen(int rows, int columns);
  ~TerminalScreen();
  TerminalScreen(const TerminalScreen&) = delete;
  TerminalScreen& operator=(const TerminalScreen&) = delete;

  void feed(const char* bytes, std::size_t length);
  // Replies the terminal owes the program (to status queries, say).
  std::string takeReplies();

  int rows() const { return rows_; }
  int columns() const { return columns_; }
  // Rows and columns count from 1. Every column, blanks included; a
  // character beyond ASCII shows as '?'.
  std::string rowText(int row) const;
  int cursorRow() const;
  int cursorColumn() const;

  Snapshot snapshot() const;
  static std::size_t changedCells(const Snapshot& before, const Snapshot& after);

  // Cells written or erased so far, counted as often as they were.
  std::size_t cellsWritten() const { return cellsWritten_; }
  // Times the whole screen was written or erased at once.
  std::size_t wholeScreenWrites() const { return wholeScreenWrites_; }

 private:
  static int onDamage(VTermRect rect, void* user);
  static void onOutput(const char* bytes, std::size_t length, void* user);

  int rows_;
  int columns_;
  VTerm* vterm_ = nullptr;
  VTermScreen* screen_ = nullptr;
  std::string replies_;
  std::size_t cellsWritten_ = 0;
  std::size_t wholeScreenWrites_ = 0;
};

}  // namespace kz417::bench
