#pragma once

#include <string>

namespace kz417::bench {

// kz417-monitor listening on its own pseudo-terminal: its processor time
// against the wall time, while the line is quiet and while downloads come,
// paced as this tool paces a real line.
struct MonitorLoad {
  double quiet = -1;      // processor seconds per wall second, nothing arriving
  double receiving = -1;  // the same over downloads arriving
  int downloads = 0;      // sent while receiving
  bool judged = false;    // it judged each of them good
};

MonitorLoad measureMonitorLoad(const std::string& program, double quietSeconds = 5, int downloads = 3);

}  // namespace kz417::bench
