#pragma once

#include <string>

namespace kz417::bench {

double monotonicSeconds();

// A pseudo-terminal pair. The slave stays open here as well, so its
// settings outlive a program that opens and closes it.
class PseudoTerminal {
 public:
  PseudoTerminal(int rows, int columns);
  ~PseudoTerminal();
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;

  int master() const { return master_; }
  const std::string& slavePath() const { return slavePath_; }
  // Raw: every byte passes unchanged both ways.
  void makeRaw();

 private:
  int master_ = -1;
  int slave_ = -1;
  std::string slavePath_;
};

// Writes every byte, retrying on EINTR and EAGAIN.
void writeAll(int fd, const char* bytes, std::size_t length);

}  // namespace kz417::bench
