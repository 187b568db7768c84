/*
 * Stamps each byte that arrives on a terminal with the time it was read. A thread of its own does
 * the reading and appends to a shared list under a mutex, while callers count, wait for or copy
 * entries under the same mutex. Destruction wakes the thread through a pipe and joins it.
 */
#include "line_recorder.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "pseudo_terminal.h"

namespace kz417::bench {

LineRecorder::LineRecorder(int masterFd) : fd_(masterFd) {
  if (pipe2(stopPipe_, O_CLOEXEC) != 0) stopPipe_[0] = stopPipe_[1] = -1;
  arrivals_.reserve(8192);
  // Started last, because listen() uses the pipe and the list at once.
  thread_ = std::thread([this] { listen(); });
}

LineRecorder::~LineRecorder() {
  if (stopPipe_[1] >= 0) {
    const char stop = 0;
    (void)!write(stopPipe_[1], &stop, 1);
  }
  thread_.join();
  if (stopPipe_[0] >= 0) close(stopPipe_[0]);
  if (stopPipe_[1] >= 0) close(stopPipe_[1]);
}

void LineRecorder::listen() {
  sched_param priority{};
  priority.sched_priority = sched_get_priority_min(SCHED_FIFO);
  // Real-time priority needs a permission; without it the thread goes on at normal priority and
  // the flag records that.
  realTime_ = pthread_setschedparam(pthread_self(), SCHED_FIFO, &priority) == 0;
  pollfd ready[2] = {{fd_, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
  for (;;) {
    const int polled = poll(ready, 2, -1);
    if (polled < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (ready[1].revents != 0) return;
    if ((ready[0].revents & POLLIN) != 0) {
      std::uint8_t bytes[512];
      const ssize_t count = read(fd_, bytes, sizeof bytes);
      // Taken before the lock, so waiting for a caller to release it does not delay the stamp.
      // Bytes from one read share a stamp.
      const double now = monotonicSeconds();
      if (count > 0) {
        std::lock_guard lock(mutex_);
        for (ssize_t i = 0; i < count; ++i) arrivals_.push_back({bytes[i], now});
        arrived_.notify_all();
      }
    } else if ((ready[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
      // No slave open at the moment (the benchmark keeps one, so this is
      // brief): do not spin on it.
      usleep(1000);
    }
  }
}

std::size_t LineRecorder::count() {
  std::lock_guard lock(mutex_);
  return arrivals_.size();
}

bool LineRecorder::waitForCount(std::size_t count, double deadline) {
  std::unique_lock lock(mutex_);
  // A wake-up may come with too few bytes or for no reason, so the count and the time left are
  // checked again each time.
  while (arrivals_.size() < count) {
    const double left = deadline - monotonicSeconds();
    if (left <= 0) return false;
    arrived_.wait_for(lock, std::chrono::duration<double>(left));
  }
  return true;
}

std::vector<Arrival> LineRecorder::arrivals(std::size_t from, std::size_t to) {
  std::lock_guard lock(mutex_);
  if (to > arrivals_.size()) to = arrivals_.size();
  if (from > to) from = to;
  // Returns a copy, as the thread may go on appending once the lock is released.
  return {arrivals_.begin() + static_cast<std::ptrdiff_t>(from), arrivals_.begin() + static_cast<std::ptrdiff_t>(to)};
}

}  // namespace kz417::bench
