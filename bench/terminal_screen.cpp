/*
 * Feeds a program's output to libvterm and keeps what can be asked about the result: text, cursor,
 * cell contents and how much was written. During feed() libvterm calls back into the object, with
 * damaged rectangles that raise the counters and with replies that pile up until takeReplies()
 * fetches them. Positions are counted from 1 for callers and from 0 towards libvterm. Two
 * snapshots can be compared to tell cells that really changed from cells merely written again.
 */
#include "terminal_screen.h"


namespace kz417::bench {
namespace {

// Packs a colour into one comparable number: the type byte on top, the palette index or RGB below.
// The defaults are tested first, since a default colour is also marked as RGB or indexed; its key
// leaves out the value behind it.
std::uint32_t colourKey(const VTermColor& colour) {
  const std::uint32_t type = colour.type;
  if (VTERM_COLOR_IS_DEFAULT_FG(&colour) || VTERM_COLOR_IS_DEFAULT_BG(&colour)) return type << 24;
  if (VTERM_COLOR_IS_INDEXED(&colour)) return type << 24 | colour.indexed.idx;
  return type << 24 | std::uint32_t{colour.rgb.red} << 16 | std::uint32_t{colour.rgb.green} << 8 | colour.rgb.blue;
}

}  // namespace

TerminalScreen::TerminalScreen(int rows, int columns) : rows_(rows), columns_(columns) {
  vterm_ = vterm_new(rows, columns);
  vterm_set_utf8(vterm_, 1);
  vterm_output_set_callback(vterm_, &TerminalScreen::onOutput, this);
  screen_ = vterm_obtain_screen(vterm_);
  // Static because libvterm keeps the pointer and does not copy the table.
  static const VTermScreenCallbacks callbacks = {
      &TerminalScreen::onDamage, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
  };
  vterm_screen_set_callbacks(screen_, &callbacks, this);
  // Damage is reported as it happens, not merged, so a cell written twice counts twice.
  vterm_screen_set_damage_merge(screen_, VTERM_DAMAGE_CELL);
  vterm_screen_enable_altscreen(screen_, 1);
  vterm_screen_reset(screen_, 1);
  // The reset above can itself report damage; the counts start after it, so they hold only what
  // the program causes.
  cellsWritten_ = 0;
  wholeScreenWrites_ = 0;
}

TerminalScreen::~TerminalScreen() { vterm_free(vterm_); }

void TerminalScreen::feed(const char* bytes, std::size_t length) {
  vterm_input_write(vterm_, bytes, length);
  vterm_screen_flush_damage(screen_);
}

std::string TerminalScreen::takeReplies() {
  std::string replies;
  // The swap leaves the member empty, so each reply is handed out once.
  replies.swap(replies_);
  return replies;
}

int TerminalScreen::onDamage(VTermRect rect, void* user) {
  auto* self = static_cast<TerminalScreen*>(user);
  // The end row and column are exclusive: rows 0 to 25 by columns 0 to 80 make 2000 cells, the
  // whole of a 25 x 80 screen.
  const int cells = (rect.end_row - rect.start_row) * (rect.end_col - rect.start_col);
  const int screenCells = self->rows_ * self->columns_;
  self->cellsWritten_ += static_cast<std::size_t>(cells);
  if (cells == screenCells) ++self->wholeScreenWrites_;
  return 1;
}

void TerminalScreen::onOutput(const char* bytes, std::size_t length, void* user) {
  static_cast<TerminalScreen*>(user)->replies_.append(bytes, length);
}

std::string TerminalScreen::rowText(int row) const {
  std::string text;
  for (int column = 0; column < columns_; ++column) {
    VTermScreenCell cell{};
    // The row comes in counted from 1, while the loop's column already counts from 0.
    vterm_screen_get_cell(screen_, VTermPos{row - 1, column}, &cell);
    const std::uint32_t character = cell.chars[0];
    // libvterm gives 0 for a cell that holds nothing; a blank keeps the later columns in place.
    if (character == 0) {
      text += ' ';
    } else if (character < 0x80) {
      text += static_cast<char>(character);
    } else {
      text += '?';
    }
  }
  return text;
}

int TerminalScreen::cursorRow() const {
  VTermPos position{};
  vterm_state_get_cursorpos(vterm_obtain_state(vterm_), &position);
  return position.row + 1;
}

int TerminalScreen::cursorColumn() const {
  VTermPos position{};
  vterm_state_get_cursorpos(vterm_obtain_state(vterm_), &position);
  return position.col + 1;
}

TerminalScreen::Snapshot TerminalScreen::snapshot() const {
  Snapshot cells;
  const int screenCells = rows_ * columns_;
  cells.reserve(static_cast<std::size_t>(screenCells));
  for (int row = 0; row < rows_; ++row) {
    for (int column = 0; column < columns_; ++column) {
      VTermScreenCell cell{};
      vterm_screen_get_cell(screen_, VTermPos{row, column}, &cell);
      // Underline is a two-bit field and fills bits 1 and 2, hence the jump to bit 3 for italic.
      const std::uint32_t attributes = cell.attrs.bold | cell.attrs.underline << 1 | cell.attrs.italic << 3 |
                                       cell.attrs.blink << 4 | cell.attrs.reverse << 5;
      // An empty cell is stored as a blank, so erasing a cell and writing a space there compare
      // equal if colours and attributes agree.
      cells.push_back({cell.chars[0] == 0 ? ' ' : cell.chars[0], colourKey(cell.fg), colourKey(cell.bg), attributes});
    }
  }
  return cells;
}

std::size_t TerminalScreen::changedCells(const Snapshot& before, const Snapshot& after) {
  std::size_t changed = 0;
  // Compares only as far as both snapshots reach.
  for (std::size_t i = 0; i < before.size() && i < after.size(); ++i) {
    if (!(before[i] == after[i])) ++changed;
  }
  return changed;
}

}  // namespace kz417::bench
