#pragma once

// Keys out of the bytes a terminal sends for them, as ECMA-48 writes them:
// a control sequence (ESC [ parameters final) or a single shift three
// (ESC O final), the arrows, Home, End, PgUp and PgDn among them, in the
// forms that xterm, tmux, screen, the Linux console and rxvt send with or
// without application mode. The one table of these sequences, for the live
// view's keys and for those the dialogue's curses did not decode.

#include <string>
#include <string_view>
#include <vector>

#include "console/key.h"

namespace kz417 {

// A sequence's key and the modifier its second parameter names, as xterm
// numbers them (1 none, 2 Shift, 3 Alt, 5 Ctrl, ...); Unknown for one not
// in the table.
struct SequenceKey {
  Key key = Key::Unknown;
  int modifier = 1;
};
SequenceKey sequenceKey(std::string_view parameters, char final);

// The key with Ctrl held (Left: CtrlLeft), or Unknown where there is none.
Key withControl(Key key);

// Bytes to keys, whatever modifier is held: a sequence cut between two
// reads is kept for the next.
class TerminalKeys {
 public:
  std::vector<Key> feed(std::string_view bytes);

 private:
  std::string pending_;  // the start of a sequence not yet complete
};

}  // namespace kz417
