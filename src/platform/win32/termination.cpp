// The console's control events: the Windows twin of the Linux termination
// handlers. A closing window, logging off and shutting down end the run on
// the main line, which restores the console; the handler waits for that,
// since Windows ends the process once the handler returns.
#include <windows.h>

#include <atomic>
#include <utility>

#include "platform/termination.h"
#include "platform/win32/termination.h"

namespace kz417 {

namespace {

// The run ends as a hang-up does on Linux: status 128 + 1.
constexpr int closedSignal = 1;
// And, where Ctrl-C is no key, as an interrupt: 128 + 2.
constexpr int interruptSignal = 2;
// Windows gives a handler of CTRL_CLOSE_EVENT 5 seconds.
constexpr DWORD restoreWaitMilliseconds = 4000;

std::atomic<int> requestedEnd{0};
std::atomic<bool> breakPressed{false};
std::atomic<bool> breakEnds{false};
HANDLE restoredEvent = nullptr;

BOOL WINAPI onConsoleEvent(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      if (breakEnds) {
        int none = 0;
        requestedEnd.compare_exchange_strong(none, interruptSignal);
      } else {
        breakPressed = true;
      }
      return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT: {
      int none = 0;
      requestedEnd.compare_exchange_strong(none, closedSignal);
      if (restoredEvent != nullptr) WaitForSingleObject(restoredEvent, restoreWaitMilliseconds);
      return TRUE;
    }
    default:
      return FALSE;
  }
}

}  // namespace

void installTerminationHandlers() {
  if (restoredEvent == nullptr) restoredEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  SetConsoleCtrlHandler(onConsoleEvent, TRUE);
}

std::optional<int> terminationSignal() {
  const int signal = requestedEnd;
  if (signal == 0) return std::nullopt;
  return signal;
}

bool takeBreakEvent() { return breakPressed.exchange(false); }

void dropBreakEvents() { breakPressed = false; }

void breakEndsRun() { breakEnds = true; }

// The console's control handler runs on a thread of its own: no other
// thread is ever interrupted.
std::thread startThreadBesideTheRun(std::function<void()> work) { return std::thread(std::move(work)); }

void consoleRestored() {
  if (restoredEvent != nullptr) SetEvent(restoredEvent);
}

}  // namespace kz417
