// The receiving end of a line on Windows: a COM port set through its DCB
// and read for what it holds every millisecond, a file read as it is, and a
// pipe or the console read on a thread of their own, since ReadFile on them
// waits for as long as nothing comes.
#include "platform/receiving_line.h"

#include <windows.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <limits>
#include <cctype>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>

#include "link/link_fault.h"
#include "platform/win32/clock.h"
#include "platform/win32/com_line_format.h"
#include "platform/win32/latency_timer.h"
#include "platform/win32/serial_device.h"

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
// alone; the first of the name, so no other program holds it already.
HANDLE pipeInstance(const std::wstring& name, bool first) {
  return CreateNamedPipeW(name.c_str(), PIPE_ACCESS_INBOUND | (first ? FILE_FLAG_FIRST_PIPE_INSTANCE : 0),
                          PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS,
                          PIPE_UNLIMITED_INSTANCES, 0, 4096, 0, nullptr);
}

// A named pipe that writer after writer opens as its serial device: a
// thread waits for each and reads it to its end, and hands over what it
// read, as a pseudo-terminal's master reads one program's set-ups after
// another. A second instance waits while the one before is read, so a
// writer that comes back at once finds it. The line never ends of itself;
// the thread stays in its wait when the line is closed.
void servePipe(const std::wstring& name, HANDLE instance, const std::shared_ptr<BlockingReads>& reads) {
  std::array<char, 4096> buffer{};
  for (;;) {
    const DWORD error = ConnectNamedPipe(instance, nullptr) ? ERROR_SUCCESS : GetLastError();
    if (error != ERROR_SUCCESS && error != ERROR_PIPE_CONNECTED) {
      const std::lock_guard lock(reads->mutex);
      reads->ended = true;
      reads->failure = error;
      reads->arrived.notify_all();
      return;
    }
    const HANDLE next = pipeInstance(name, false);
    for (;;) {
      DWORD count = 0;
      const BOOL read = ReadFile(instance, buffer.data(), static_cast<DWORD>(buffer.size()), &count, nullptr);
      if (count > 0) {
        const std::lock_guard lock(reads->mutex);
        reads->pending.append(buffer.data(), count);
        reads->arrived.notify_all();
      }
      if (!read || count == 0) break;  // the writer let it go
    }
    CloseHandle(instance);
    instance = next;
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
  system->blockingReads = std::make_shared<BlockingReads>();
  std::thread(servePipe, wide, first, system->blockingReads).detach();
  ReceivingLine line(std::move(system), name);
  // Stamped as the bytes come, as on a pseudo-terminal.
  line.live_ = true;
  return line;
}

bool ReceivingLine::read(std::string& bytes, int timeoutMilliseconds, ReadMoments* moments) {
  System& system = *system_;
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

void ReceivingLine::measureWakeUp() {}

bool ReceivingLine::readAtRealTimePriority() {
  return SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_TIME_CRITICAL) != 0;
}

double ReceivingLine::now() const { return system_->clock.now(); }

}  // namespace kz417
