#pragma once

// Keys out of the bytes a terminal sends for them, as ECMA-48 writes them:
// a control sequence (ESC [ parameters final) or a single shift three
// (ESC O final), the arrows, Home, End, PgUp and PgDn among them, in the
// forms that xterm, tmux, screen, the Linux console and rxvt send with or
// without application mode. A sequence cut between two reads is kept for
// the next.

#include <string>
#include <string_view>
#include <vector>

#include "console/key.h"

namespace kz417 {

class TerminalKeys {
 public:
  std::vector<Key> feed(std::string_view bytes);

 private:
  std::string pending_;  // the start of a sequence not yet complete
};

}  // namespace kz417
