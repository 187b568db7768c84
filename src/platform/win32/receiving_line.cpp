// The receiving end of a line on Windows: a COM port set through its DCB
// and read for what it holds every millisecond, a file read as it is, a
// pipe or the console read on a thread of their own, since ReadFile on them
// waits for as long as nothing comes, and the stand-in's own named pipe
// read overlapped, each read's wait the reader's own.
#include "platform/receiving_line.h"

#include <windows.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <cmath>
#include <limits>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>

#include "link/link_fault.h"
#include "platform/win32/clock.h"
#include "platform/win32/com_line_format.h"
#include "platform/win32/latency_timer.h"
#include "platform/win32/serial_device.h"

#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

namespace kz417 {
namespace {

// How often a COM port is looked at while nothing has come. A read that
// waits for the first byte (ReadIntervalTimeout and the multiplier MAXDWORD)
// is not returned at once by every driver (wine's waits out the whole
// timeout), and an interval timeout rounds to the system's timer tick, which
// would stamp a frame's bytes, 10 ms apart, as one bunch: a read that
// returns at once, every millisecond while bytes come, stamps each byte
// within about that everywhere. A line quiet for a while is looked at less
// often: the first byte after a silence has nothing before it to be judged
// from, so a later stamp costs nothing there.
constexpr double busyLookInterval = 0.001;
constexpr double quietLookInterval = 0.01;
constexpr double quietAfter = 0.25;             // seconds without a byte

// A name the operator gives a COM port by: "COM3", "com12", or "\\.\COM3"
// as it stands.
bool isComPortName(const std::string& name) {
  if (name.rfind("\\\\.\\", 0) == 0) return true;
  if (name.size() < 4) return false;
  for (std::size_t i = 0; i < 3; ++i)
    if (std::toupper(static_cast<unsigned char>(name[i])) != "COM"[i]) return false;
  return std::all_of(name.begin() + 3, name.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
}

// The name as the command line gave it, in the system's code page.
std::wstring widened(const std::string& text) {
  const int length = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(std::max(length, 0)), L'\0');
  if (length > 0) MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
  return wide;
}

std::string reason(const std::string& what, DWORD error) { return what + ": " + win32ErrorText(error); }

// A pipe or the console: a thread waits in ReadFile and hands over what it
// read. It may stay blocked there when the line is closed (nothing cuts a
// console's or pipe's read short), so what it shares lives as long as the
// thread does.
struct BlockingReads {
  std::mutex mutex;
  std::condition_variable arrived;
  std::string pending;
  bool ended = false;
  DWORD failure = ERROR_SUCCESS;  // why the reads ended, when not at the end of the input
};

void readUntilTheEnd(HANDLE handle, const std::shared_ptr<BlockingReads>& reads) {
  std::array<char, 4096> buffer{};
  for (;;) {
    DWORD count = 0;
    const BOOL read = ReadFile(handle, buffer.data(), static_cast<DWORD>(buffer.size()), &count, nullptr);
    const DWORD error = read ? ERROR_SUCCESS : GetLastError();
    std::lock_guard lock(reads->mutex);
    if (count > 0) reads->pending.append(buffer.data(), count);
    // A pipe whose writer closed it ends as a file does.
    if (!read || count == 0) {
      reads->ended = true;
      if (error != ERROR_SUCCESS && error != ERROR_BROKEN_PIPE && error != ERROR_HANDLE_EOF) reads->failure = error;
    }
    reads->arrived.notify_all();
    if (reads->ended) return;
  }
}

// One end of the stand-in's named pipe, for the writers of this computer
// alone, read overlapped so that each read's wait is the reader's own; the
// first of the name, so no other program holds it already.
HANDLE pipeInstance(const std::wstring& name, bool first) {
  return CreateNamedPipeW(name.c_str(),
                          PIPE_ACCESS_INBOUND | FILE_FLAG_OVERLAPPED | (first ? FILE_FLAG_FIRST_PIPE_INSTANCE : 0),
                          PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS,
                          PIPE_UNLIMITED_INSTANCES, 0, 4096, 0, nullptr);
}

// The named pipe that writer after writer opens as its serial device, as a
// pseudo-terminal's slave is opened by one program's set-ups after another.
// A second instance waits while a writer's is read, so a writer that comes
// back at once finds it. A read is waited for as on a pseudo-terminal: a
// look first (PeekNamedPipe), then a read that wakes when a byte comes,
// stamped as it returns.
struct OwnPipe {
  std::wstring name;
  HANDLE instance = INVALID_HANDLE_VALUE;
  HANDLE next = INVALID_HANDLE_VALUE;
  HANDLE event = nullptr;  // the overlapped connect's or read's
  HANDLE timer = nullptr;  // a wait's deadline, finer than the system tick where it can be
  OVERLAPPED overlapped{};
  bool connected = false;  // a writer holds the instance
  bool pending = false;    // a connect or read is under way
  std::array<char, 4096> buffer{};

  ~OwnPipe() {
    if (pending) {
      CancelIoEx(instance, &overlapped);
      DWORD ignored = 0;
      GetOverlappedResult(instance, &overlapped, &ignored, TRUE);
    }
    for (HANDLE handle : {instance, next})
      if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
    for (HANDLE handle : {event, timer})
      if (handle != nullptr) CloseHandle(handle);
  }

  void start() {
    ResetEvent(event);
    overlapped = OVERLAPPED{};
    overlapped.hEvent = event;
  }

  // The writer let its instance go: the next one, where the writer may
  // already be back.
  void takeNext() {
    CloseHandle(instance);
    instance = next;
    next = INVALID_HANDLE_VALUE;
    connected = false;
    pending = false;
  }

  // Waits for the connect or read under way, up to DEADLINE on CLOCK: true
  // when it has completed.
  bool waitFor(PerformanceClock& clock, double deadline) { return waitOn(event, clock, deadline); }
  // The same wait with nothing to end it early.
  void sleepUntil(PerformanceClock& clock, double deadline) { waitOn(nullptr, clock, deadline); }

  bool waitOn(HANDLE until, PerformanceClock& clock, double deadline) {
    const double left = deadline - clock.now();
    if (!(left > 0)) return until != nullptr && WaitForSingleObject(until, 0) == WAIT_OBJECT_0;
    LARGE_INTEGER due{};
    due.QuadPart = -static_cast<LONGLONG>(std::ceil(left * 1e7));
    if (timer != nullptr && SetWaitableTimer(timer, &due, 0, nullptr, nullptr, FALSE)) {
      if (until == nullptr) return WaitForSingleObject(timer, INFINITE) != WAIT_OBJECT_0;
      const std::array<HANDLE, 2> handles{until, timer};
      return WaitForMultipleObjects(2, handles.data(), FALSE, INFINITE) == WAIT_OBJECT_0;
    }
    const auto milliseconds = static_cast<DWORD>(std::ceil(left * 1000));
    if (until == nullptr) {
      Sleep(milliseconds);
      return false;
    }
    return WaitForSingleObject(until, milliseconds) == WAIT_OBJECT_0;
  }
};

// Reads the stand-in's pipe as a pseudo-terminal is read: bytes found at
// the first look came while the reader was elsewhere; bytes that woke it
// came since that look, which found none. SEEN_EMPTY and WAKE_UP are the
// line's; a wait that runs out adds to WAKE_UP how late it came back. A
// writer that lets the pipe go is followed by the next; ERROR_SUCCESS
// unless the pipe fails.
DWORD readOwnPipe(OwnPipe& pipe, PerformanceClock& clock, double deadline, std::string& bytes,
                  ReadMoments* moments, double& seenEmpty, double& wakeUp) {
  for (;;) {
    if (!pipe.connected) {
      if (!pipe.pending) {
        pipe.start();
        const DWORD error = ConnectNamedPipe(pipe.instance, &pipe.overlapped) ? ERROR_SUCCESS : GetLastError();
        if (error == ERROR_IO_PENDING) {
          pipe.pending = true;
        } else if (error != ERROR_SUCCESS && error != ERROR_PIPE_CONNECTED && error != ERROR_NO_DATA) {
          return error;
        }
      }
      if (pipe.pending) {
        if (!pipe.waitFor(clock, deadline)) return ERROR_SUCCESS;
        pipe.pending = false;
      }
      pipe.connected = true;
      pipe.next = pipeInstance(pipe.name, false);
      if (pipe.next == INVALID_HANDLE_VALUE) return GetLastError();
      continue;
    }
    bool waited = false;
    const double looked = clock.now();
    if (pipe.pending) {
      // A read the call before left waiting, done since: its bytes came
      // while nobody was looking.
      waited = WaitForSingleObject(pipe.event, 0) != WAIT_OBJECT_0;
    } else {
      DWORD there = 0;
      if (!PeekNamedPipe(pipe.instance, nullptr, 0, nullptr, &there, nullptr)) {
        pipe.takeNext();
        continue;
      }
      waited = there == 0;
      pipe.start();
      if (!ReadFile(pipe.instance, pipe.buffer.data(), static_cast<DWORD>(pipe.buffer.size()), nullptr,
                    &pipe.overlapped)) {
        if (GetLastError() != ERROR_IO_PENDING) {
          pipe.takeNext();
          continue;
        }
        pipe.pending = true;
      }
    }
    if (waited) seenEmpty = looked;
    if (pipe.pending && !pipe.waitFor(clock, deadline)) {
      wakeUp = std::max(wakeUp, clock.now() - deadline);
      return ERROR_SUCCESS;
    }
    const double stamp = clock.now();
    pipe.pending = false;
    DWORD count = 0;
    if (!GetOverlappedResult(pipe.instance, &pipe.overlapped, &count, FALSE) || count == 0) {
      pipe.takeNext();  // the writer let it go
      continue;
    }
    bytes.append(pipe.buffer.data(), count);
    if (moments != nullptr) *moments = ReadMoments{stamp, seenEmpty, waited, count};
    return ERROR_SUCCESS;
  }
}

// The line's format (setRawLine); DTR and RTS as they were, but never a
// handshake, which would hold the far end back.
void setReceiver(DCB& dcb, int baud) {
  setRawLine(dcb, static_cast<DWORD>(baud));
  if (dcb.fRtsControl == RTS_CONTROL_HANDSHAKE || dcb.fRtsControl == RTS_CONTROL_TOGGLE)
    dcb.fRtsControl = RTS_CONTROL_ENABLE;
  if (dcb.fDtrControl == DTR_CONTROL_HANDSHAKE) dcb.fDtrControl = DTR_CONTROL_ENABLE;
}

}  // namespace

struct ReceivingLine::System {
  HANDLE handle = INVALID_HANDLE_VALUE;
  bool closeAtEnd = true;  // standard input stays the process's
  // A COM port: its settings before, put back at the end, and the read
  // timeout last set.
  std::optional<DCB> originalState;
  std::optional<COMMTIMEOUTS> originalTimeouts;
  // The stamps, and the wait between two looks at a port.
  PerformanceClock clock;
  double lastArrival = -1e9;   // when the port last held bytes
  std::shared_ptr<BlockingReads> blockingReads;
  std::unique_ptr<OwnPipe> ownPipe;  // the stand-in's named pipe

  ~System() {
    if (handle == INVALID_HANDLE_VALUE) return;
    if (originalTimeouts) SetCommTimeouts(handle, &*originalTimeouts);
    if (originalState) SetCommState(handle, &*originalState);
    if (closeAtEnd) CloseHandle(handle);
  }
};

// Defined where System is whole, each member moved as it is.
ReceivingLine::ReceivingLine(std::unique_ptr<System> system, std::string path)
    : system_(std::move(system)), path_(std::move(path)) {}

ReceivingLine::ReceivingLine(ReceivingLine&&) noexcept = default;

ReceivingLine::~ReceivingLine() = default;

std::variant<ReceivingLine, std::string> ReceivingLine::open(const std::string& source, int baud,
                                                             const std::string& carries) {
  auto system = std::make_unique<System>();
  if (source == "-") {
    system->handle = GetStdHandle(STD_INPUT_HANDLE);
    system->closeAtEnd = false;
    if (system->handle == nullptr || system->handle == INVALID_HANDLE_VALUE)
      return std::string("Cannot read standard input: there is none");
  } else if (isComPortName(source)) {
    // Read and write access, as the port's settings need; nothing is ever
    // written. No sharing: two readers would each get part of the bytes.
    system->handle = CreateFileW(comPortPath(source).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                 OPEN_EXISTING, 0, nullptr);
    if (system->handle == INVALID_HANDLE_VALUE) {
      const DWORD error = GetLastError();
      switch (comPortOpenFaultKind(error)) {
        // In kz417-download's words, with what to do.
        case LinkFaultKind::DeviceMissing:
        case LinkFaultKind::InUse:
          return linkFaultText(LinkFault(comPortOpenFaultKind(error), source, 0, static_cast<int>(error),
                                         win32ErrorText(error)));
        default:
          return reason("Cannot open " + source, error);
      }
    }
  } else {
    const std::wstring path = widened(source);
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
      return "Cannot read " + source + ": it is a folder";
    system->handle = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                 nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (system->handle == INVALID_HANDLE_VALUE) return reason("Cannot open " + source, GetLastError());
  }
  HANDLE handle = system->handle;
  const DWORD type = GetFileType(handle);
  DCB original{};
  original.DCBlength = sizeof original;
  const bool comPort = type == FILE_TYPE_CHAR && GetCommState(handle, &original);
  DWORD consoleMode = 0;
  if (source != "-" && type == FILE_TYPE_CHAR && GetConsoleMode(handle, &consoleMode))
    return source + " is the terminal this program runs in, not a serial device on " + carries +
           " (\"-\" reads what is typed)";
  if (isComPortName(source) && !comPort) return source + " is not a serial device";

  ReceivingLine line(std::move(system), source);
  System& opened = *line.system_;
  if (comPort) {
    line.live_ = true;
    // The port is looked at now and then (busyLookInterval): each read's
    // moments tell when its bytes came, with no wake-up to allow for.
    line.wakeUp_ = std::numeric_limits<double>::infinity();
    line.latencyTimer_ = findLatencyTimer(source);
    COMMTIMEOUTS timeouts{};
    if (!GetCommTimeouts(handle, &timeouts)) return reason("Cannot read the settings of " + source, GetLastError());
    opened.originalTimeouts = timeouts;
    opened.originalState = original;
    DCB wanted = original;
    setReceiver(wanted, baud);
    if (!SetCommState(handle, &wanted)) return reason("Cannot set up " + source, GetLastError());
    DCB taken{};
    taken.DCBlength = sizeof taken;
    if (!GetCommState(handle, &taken)) return reason("Cannot read the settings of " + source, GetLastError());
    if (!sameRawLine(taken, wanted))
      return "Cannot set " + source + " to " + std::to_string(baud) + " baud 8N1 raw: the port keeps other settings";
    // A read returns at once with what the port holds.
    COMMTIMEOUTS prompt{};
    prompt.ReadIntervalTimeout = MAXDWORD;
    if (!SetCommTimeouts(handle, &prompt)) return reason("Cannot set up " + source, GetLastError());
    // What arrived before the settings took was read at another speed.
    PurgeComm(handle, PURGE_RXABORT | PURGE_RXCLEAR);
  } else if (type == FILE_TYPE_PIPE || type == FILE_TYPE_CHAR) {
    opened.blockingReads = std::make_shared<BlockingReads>();
    HANDLE readHandle = handle;
    // The thread's own handle, which it keeps while it waits in ReadFile.
    if (opened.closeAtEnd) {
      if (!DuplicateHandle(GetCurrentProcess(), handle, GetCurrentProcess(), &readHandle, 0, FALSE,
                           DUPLICATE_SAME_ACCESS))
        return reason("Cannot read " + source, GetLastError());
      CloseHandle(handle);
      opened.handle = INVALID_HANDLE_VALUE;
    }
    std::thread(readUntilTheEnd, readHandle, opened.blockingReads).detach();
  }
  return line;
}

// Windows has no pseudo-terminals: a named pipe of this process stands in,
// which kz417-download opens as it opens a COM port.
std::variant<ReceivingLine, std::string> ReceivingLine::openPseudoTerminal() {
  static std::atomic<int> made{0};
  const std::string name =
      "\\\\.\\pipe\\kz417-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++made);
  const std::wstring wide = widened(name);
  const HANDLE first = pipeInstance(wide, true);
  if (first == INVALID_HANDLE_VALUE) return reason("Cannot make the named pipe " + name, GetLastError());
  auto system = std::make_unique<System>();
  system->ownPipe = std::make_unique<OwnPipe>();
  OwnPipe& pipe = *system->ownPipe;
  pipe.name = wide;
  pipe.instance = first;
  pipe.event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (pipe.event == nullptr) return reason("Cannot make the named pipe " + name, GetLastError());
  pipe.timer = CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION, TIMER_ALL_ACCESS);
  if (pipe.timer == nullptr) pipe.timer = CreateWaitableTimerExW(nullptr, nullptr, 0, TIMER_ALL_ACCESS);
  ReceivingLine line(std::move(system), name);
  // Stamped as the bytes come, as on a pseudo-terminal; its reader's
  // wake-up is measured.
  line.live_ = true;
  line.wakeUp_ = 0;
  return line;
}

bool ReceivingLine::read(std::string& bytes, int timeoutMilliseconds, ReadMoments* moments) {
  System& system = *system_;
  if (system.ownPipe) {
    const DWORD failure = readOwnPipe(*system.ownPipe, system.clock, system.clock.now() + timeoutMilliseconds / 1000.0,
                                      bytes, moments, seenEmpty_, wakeUp_);
    if (failure != ERROR_SUCCESS) error_ = reason("Cannot read " + path_, failure);
    return failure == ERROR_SUCCESS;
  }
  if (system.blockingReads) {
    BlockingReads& reads = *system.blockingReads;
    std::unique_lock lock(reads.mutex);
    reads.arrived.wait_for(lock, std::chrono::milliseconds(timeoutMilliseconds),
                           [&] { return !reads.pending.empty() || reads.ended; });
    bytes += reads.pending;
    const bool tookSome = !reads.pending.empty();
    if (tookSome && moments != nullptr) *moments = ReadMoments{now(), unknownArrival, false, reads.pending.size()};
    reads.pending.clear();
    if (!reads.ended || tookSome) return true;
    if (reads.failure != ERROR_SUCCESS) error_ = reason("Cannot read " + path_, reads.failure);
    return false;
  }
  PerformanceClock& clock = system.clock;
  const double deadline = clock.now() + timeoutMilliseconds / 1000.0;
  std::array<char, 4096> buffer{};
  // Bytes found at the first look came while the reader was elsewhere;
  // found at a later one, they came since the look before, which found none.
  bool waited = false;
  for (;;) {
    DWORD count = 0;
    const double looked = clock.now();
    if (!ReadFile(system.handle, buffer.data(), static_cast<DWORD>(buffer.size()), &count, nullptr)) {
      const DWORD error = GetLastError();
      if (!live_ && error == ERROR_HANDLE_EOF) return false;
      error_ = reason("Cannot read " + path_, error);
      return false;
    }
    if (count > 0) {
      bytes.append(buffer.data(), count);
      system.lastArrival = clock.now();
      if (moments != nullptr) *moments = ReadMoments{system.lastArrival, seenEmpty_, waited, count};
      return true;
    }
    // A file's read comes back empty at its end, a port's when it holds
    // nothing yet.
    if (!live_) return false;
    seenEmpty_ = looked;
    waited = true;
    const double now = clock.now();
    if (now >= deadline) return true;
    // An older system's timer wakes at its tick, which only stamps bytes
    // later.
    clock.sleepFor(now - system.lastArrival < quietAfter ? busyLookInterval : quietLookInterval);
  }
}

void ReceivingLine::measureWakeUp() {
  if (!system_->ownPipe) return;
  // Short waits while the pipe is quiet: how late each comes back is how
  // late a byte may be read after it woke the reader.
  for (int i = 0; i < 20; ++i) {
    const double deadline = now() + 0.002;
    system_->ownPipe->sleepUntil(system_->clock, deadline);
    wakeUp_ = std::max(wakeUp_, now() - deadline);
  }
}

bool ReceivingLine::readAtRealTimePriority() {
  return SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_TIME_CRITICAL) != 0;
}

double ReceivingLine::now() const { return system_->clock.now(); }

}  // namespace kz417
