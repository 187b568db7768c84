#pragma once

// Linux only: the Windows tests never include it.

#include <poll.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "e2e/terminal_session.h"
#include "support/pseudo_terminal_pair.h"

namespace kz417::testing {

struct ArrivedByte {
  std::uint8_t value;
  double time;  // seconds on the steady clock
};

// The bytes alone, in the order they came.
inline std::string received(const std::vector<ArrivedByte>& arrived) {
  std::string bytes;
  for (const ArrivedByte& byte : arrived) bytes.push_back(static_cast<char>(byte.value));
  return bytes;
}

inline double steadyClockSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The display's end of a download line: a pseudo-terminal whose master a
// thread reads as soon as anything arrives, stamping each byte with its
// arrival time. The test keeps a slave descriptor open, so the device stays
// when the tool closes it and the line settings it left can be read.
class StampingLine {
 public:
  StampingLine() {
    openPseudoTerminalPair(master_, path_, slave_);
    if (master_ < 0) return;
    reader_ = std::thread([this] { read(); });
  }
  ~StampingLine() {
    hangUp();
    if (slave_ >= 0) close(slave_);
  }
  StampingLine(const StampingLine&) = delete;
  StampingLine& operator=(const StampingLine&) = delete;

  const std::string& path() const { return path_; }
  int slave() const { return slave_; }

  std::vector<ArrivedByte> arrived() {
    std::lock_guard lock(mutex_);
    return arrived_;
  }
  bool waitForBytes(std::size_t count, Timeout timeout = defaultTimeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (arrived().size() < count) {
      if (std::chrono::steady_clock::now() >= deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
  }
  // The far end goes away, as a USB adapter pulled out.
  void hangUp() {
    stop_ = true;
    if (reader_.joinable()) reader_.join();
    if (master_ >= 0) close(master_);
    master_ = -1;
  }

 private:
  void read() {
    while (!stop_) {
      pollfd ready{master_, POLLIN, 0};
      if (poll(&ready, 1, 20) <= 0 || !(ready.revents & POLLIN)) continue;
      std::array<std::uint8_t, 256> bytes{};
      const ssize_t count = ::read(master_, bytes.data(), bytes.size());
      const double now = steadyClockSeconds();
      if (count <= 0) continue;
      std::lock_guard lock(mutex_);
      for (ssize_t i = 0; i < count; ++i) arrived_.push_back({bytes[static_cast<std::size_t>(i)], now});
    }
  }

  int master_ = -1;
  int slave_ = -1;
  std::string path_;
  std::thread reader_;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::vector<ArrivedByte> arrived_;
};

}  // namespace kz417::testing
