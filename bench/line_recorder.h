#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace kz417::bench {

struct Arrival {
  std::uint8_t byte;
  double time;  // CLOCK_MONOTONIC seconds, taken right after the read
};

// Listens where the display would: a thread of its own polls the master side
// of the serial pseudo-terminal and stamps every byte as it comes, so nothing
// the benchmark does on the terminal side delays a stamp. Where the system
// allows it, the thread runs at real-time priority, like a UART that stamps
// in hardware.
class LineRecorder {
 public:
  explicit LineRecorder(int masterFd);
  ~LineRecorder();
  LineRecorder(const LineRecorder&) = delete;
  LineRecorder& operator=(const LineRecorder&) = delete;

  std::size_t count();
  // Waits until at least COUNT bytes have arrived in all; false at the deadline.
  bool waitForCount(std::size_t count, double deadline);
  std::vector<Arrival> arrivals(std::size_t from, std::size_t to);
  bool realTime() const { return realTime_; }

 private:
  void listen();

  int fd_;
  int stopPipe_[2] = {-1, -1};
  std::atomic<bool> realTime_{false};
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::vector<Arrival> arrivals_;
  std::thread thread_;
};

}  // namespace kz417::bench
