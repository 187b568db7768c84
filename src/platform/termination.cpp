#include "platform/termination.h"

#include <csignal>

#include "console/run_ended.h"

namespace kz417 {

namespace {

volatile std::sig_atomic_t requestedSignal = 0;

extern "C" void recordTerminationSignal(int signal) {
  if (requestedSignal == 0) requestedSignal = signal;
}

}  // namespace

void installTerminationHandlers() {
  struct sigaction action {};
  action.sa_handler = recordTerminationSignal;
  // Each handler runs with the other two held back, so the first signal
  // taken is the one the run ends with.
  sigemptyset(&action.sa_mask);
  for (int signal : {SIGTERM, SIGHUP, SIGINT}) sigaddset(&action.sa_mask, signal);
  // No SA_RESTART: a blocking wait returns EINTR and looks at the flag.
  action.sa_flags = 0;
  for (int signal : {SIGTERM, SIGHUP, SIGINT}) sigaction(signal, &action, nullptr);
}

std::optional<int> terminationSignal() {
  const int signal = requestedSignal;
  if (signal == 0) return std::nullopt;
  return signal;
}

void throwIfTerminationRequested() {
  if (const auto signal = terminationSignal()) throw RunEnded{128 + *signal};
}

}  // namespace kz417
