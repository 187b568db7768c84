#include "platform/win32/serial_device.h"

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cwctype>

#include "link/serial_port.h"
#include "platform/win32/clock.h"
#include "platform/win32/com_line_format.h"

namespace kz417 {

namespace {

// How often the output queue is looked at while a byte leaves: a byte takes
// 2.083 ms at 4800 baud.
constexpr double queueLookInterval = 0.001;
// A WriteFile into a full driver buffer comes back after this long, so a
// stalled port is noticed by the deadline and a closing window soon.
constexpr DWORD writeTimeoutMilliseconds = 20;

// A port without modem lines (a pseudo-terminal under wine) answers
// ERROR_NOT_SUPPORTED: that is no fault.
bool noModemLines(DWORD error) { return error == ERROR_NOT_SUPPORTED; }

DWORD escapeModemLines(HANDLE handle, bool dataTerminalReady, bool requestToSend) {
  for (DWORD function : {dataTerminalReady ? DWORD{SETDTR} : DWORD{CLRDTR}, requestToSend ? DWORD{SETRTS} : DWORD{CLRRTS}}) {
    if (!EscapeCommFunction(handle, function)) {
      const DWORD error = GetLastError();
      if (!noModemLines(error)) return error;
    }
  }
  return ERROR_SUCCESS;
}

// The line's format (setRawLine) at 4800 baud, with DTR and RTS off and
// left to the tool.
void setDownloadLine(DCB& dcb, DWORD baud) {
  setRawLine(dcb, baud);
  dcb.fDtrControl = DTR_CONTROL_DISABLE;
  dcb.fRtsControl = RTS_CONTROL_DISABLE;
  dcb.fTXContinueOnXoff = TRUE;
}

// What a driver may quietly not take. DTR and RTS are not compared: the
// tool sets them itself (EscapeCommFunction, checked there), and wine
// reports a pseudo-terminal's as enabled whatever was set.
bool sameDownloadLine(const DCB& taken, const DCB& wanted) {
  return sameRawLine(taken, wanted) && taken.fErrorChar == wanted.fErrorChar;
}

// Four times 10 bits (start, 8 data, stop) at the line's rate: long enough
// for a byte that left the driver's queue to leave the line too.
constexpr double lastByteOut = 4 * 10.0 / lineRateBaud;

// "\\.\pipe\NAME": a named pipe, such as the stand-in display's.
bool isPipePath(const std::wstring& path) {
  const std::wstring pipePrefix = L"\\\\.\\pipe\\";
  if (path.size() <= pipePrefix.size()) return false;
  for (std::size_t i = 0; i < pipePrefix.size(); ++i)
    if (std::towlower(path[i]) != pipePrefix[i]) return false;
  return true;
}

}  // namespace

std::wstring comPortPath(const std::string& device) {
  const std::string devicePrefix = "\\\\.\\";
  std::string path = device;
  if (path.rfind(devicePrefix, 0) != 0) {
    std::transform(path.begin(), path.end(), path.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    path = devicePrefix + path;
  }
  std::wstring wide;
  const int length = MultiByteToWideChar(CP_UTF8, 0, path.data(), static_cast<int>(path.size()), nullptr, 0);
  wide.resize(static_cast<std::size_t>(std::max(length, 0)));
  if (length > 0) MultiByteToWideChar(CP_UTF8, 0, path.data(), static_cast<int>(path.size()), wide.data(), length);
  return wide;
}

LinkFaultKind comPortOpenFaultKind(unsigned long error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_NETPATH:
      return LinkFaultKind::DeviceMissing;
    // Windows answers a COM port that another program holds with "access
    // denied"; wine with a sharing violation.
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_BUSY:
      return LinkFaultKind::InUse;
    default:
      return LinkFaultKind::CannotOpen;
  }
}

std::string win32ErrorText(unsigned long error) {
  wchar_t* text = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error,
      MAKELANGID(LANG_ENGLISH, SUBLANG_DEFAULT), reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string words;
  if (length > 0 && text != nullptr) {
    // The screen is CP437 and the messages are English: keep what is ASCII.
    for (DWORD i = 0; i < length; ++i)
      if (text[i] >= 32 && text[i] < 127) words.push_back(static_cast<char>(text[i]));
  }
  if (text != nullptr) LocalFree(text);
  while (!words.empty() && (words.back() == ' ' || words.back() == '.')) words.pop_back();
  if (words.empty()) words = "Windows error " + std::to_string(error);
  return words;
}

std::optional<LinkFault> checkComPort(const std::string& device, int portNumber) {
  PerformanceClock clock;
  ComPortDevice port(clock);
  std::optional<LinkFault> fault = port.open(device, LineSettings{lineRateBaud});
  if (fault) fault->portNumber = portNumber;
  port.release(clock.now());
  return fault;
}

ComPortDevice::ComPortDevice(Clock& clock) : clock_(clock) {}

ComPortDevice::~ComPortDevice() { release(clock_.now()); }

LinkFault ComPortDevice::faultOf(LinkFaultKind kind, unsigned long error) const {
  return LinkFault{kind, name_, 0, static_cast<int>(error), error != 0 ? win32ErrorText(error) : ""};
}

LinkFault ComPortDevice::lineFault(unsigned long error) const {
  // What a USB adapter pulled out answers, by driver; wine answers a
  // pseudo-terminal whose far end has gone with "not ready".
  const bool wentAway = error == ERROR_BAD_COMMAND || error == ERROR_NOT_READY || error == ERROR_DEVICE_NOT_CONNECTED ||
                        error == ERROR_DEVICE_REMOVED || error == ERROR_GEN_FAILURE ||
                        error == ERROR_OPERATION_ABORTED || error == ERROR_ACCESS_DENIED ||
                        error == ERROR_FILE_NOT_FOUND || error == ERROR_INVALID_HANDLE ||
                        error == ERROR_NO_DATA || error == ERROR_BROKEN_PIPE;
  return faultOf(wentAway ? LinkFaultKind::Unplugged : LinkFaultKind::DeviceFailed, error);
}

void ComPortDevice::pause(double deadline) {
  clock_.waitUntil(std::min(clock_.now() + queueLookInterval, deadline));
}

bool ComPortDevice::pauseWhileReleasing(double deadline) {
  try {
    pause(deadline);
    return true;
  } catch (...) {
    return false;  // the run is ending: no more waiting
  }
}

std::optional<LinkFault> ComPortDevice::open(const std::string& device, const LineSettings& settings) {
  release(clock_.now());
  name_ = device;
  const std::wstring path = comPortPath(device);
  if (isPipePath(path)) return openPipe(path);
  // No sharing: the port is the tool's alone while it is open.
  HANDLE handle = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    return faultOf(comPortOpenFaultKind(error), error);
  }
  // From here on a fault closes the port again, with nothing written and
  // the settings it was found with.
  bool changed = false;
  DCB found{};
  found.DCBlength = sizeof found;
  COMMTIMEOUTS foundTimeouts{};
  auto refuse = [&](LinkFault fault) {
    if (changed) {
      SetCommState(handle, &found);
      SetCommTimeouts(handle, &foundTimeouts);
    }
    CloseHandle(handle);
    return fault;
  };
  // A file, NUL or the console opens too, but has no line settings.
  if (GetFileType(handle) != FILE_TYPE_CHAR || !GetCommState(handle, &found) ||
      !GetCommTimeouts(handle, &foundTimeouts))
    return refuse(faultOf(LinkFaultKind::NotSerialDevice, 0));
  DCB wanted = found;
  // Input only: the line is one-way.
  PurgeComm(handle, PURGE_RXABORT | PURGE_RXCLEAR);

  if (settings.baud != lineRateBaud) return refuse(faultOf(LinkFaultKind::SettingsRefused, 0));
  setDownloadLine(wanted, static_cast<DWORD>(settings.baud));
  // A driver may raise DTR and RTS as it takes new settings; the line wants
  // them off before and after.
  if (const DWORD error = escapeModemLines(handle, false, false))
    return refuse(faultOf(LinkFaultKind::SettingsRefused, error));
  changed = true;
  if (!SetCommState(handle, &wanted)) return refuse(faultOf(LinkFaultKind::SettingsRefused, GetLastError()));
  DCB taken{};
  taken.DCBlength = sizeof taken;
  if (!GetCommState(handle, &taken)) return refuse(faultOf(LinkFaultKind::SettingsRefused, GetLastError()));
  if (!sameDownloadLine(taken, wanted)) return refuse(faultOf(LinkFaultKind::SettingsRefused, 0));
  // Reads return at once (nothing is read); a write waits for room in the
  // driver's buffer no longer than writeTimeoutMilliseconds.
  COMMTIMEOUTS timeouts{};
  timeouts.ReadIntervalTimeout = MAXDWORD;
  timeouts.WriteTotalTimeoutConstant = writeTimeoutMilliseconds;
  if (!SetCommTimeouts(handle, &timeouts)) return refuse(faultOf(LinkFaultKind::SettingsRefused, GetLastError()));
  if (const DWORD error = escapeModemLines(handle, false, false))
    return refuse(faultOf(LinkFaultKind::SettingsRefused, error));
  handle_ = handle;
  found_ = found;
  foundTimeouts_ = foundTimeouts;
  return std::nullopt;
}

// A named pipe has no line settings and no modem lines; the bytes go as
// they are, and only the pauses pace them, as on a pseudo-terminal on Linux.
// A write waits for the reader to take what fills the pipe; the reader is
// the stand-in's or kz417-monitor's thread, which does nothing else.
std::optional<LinkFault> ComPortDevice::openPipe(const std::wstring& path) {
  HANDLE handle = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  // Between two writers the reader needs a moment for the next instance.
  if (handle == INVALID_HANDLE_VALUE && GetLastError() == ERROR_PIPE_BUSY && WaitNamedPipeW(path.c_str(), 2000))
    handle = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    return faultOf(error == ERROR_PIPE_BUSY ? LinkFaultKind::InUse : comPortOpenFaultKind(error), error);
  }
  if (GetFileType(handle) != FILE_TYPE_PIPE) {
    CloseHandle(handle);
    return faultOf(LinkFaultKind::NotSerialDevice, 0);
  }
  handle_ = handle;
  pipe_ = true;
  return std::nullopt;
}

std::optional<LinkFault> ComPortDevice::setModemLines(bool dataTerminalReady, bool requestToSend) {
  if (handle_ == nullptr) return faultOf(LinkFaultKind::NotSetUp, 0);
  if (pipe_) return std::nullopt;
  if (const DWORD error = escapeModemLines(handle_, dataTerminalReady, requestToSend))
    return faultOf(LinkFaultKind::SettingsRefused, error);
  return std::nullopt;
}

std::optional<LinkFault> ComPortDevice::writeByte(std::uint8_t byte, double deadline) {
  if (handle_ == nullptr) return faultOf(LinkFaultKind::NotSetUp, 0);
  for (;;) {
    DWORD written = 0;
    if (!WriteFile(handle_, &byte, 1, &written, nullptr)) return lineFault(GetLastError());
    if (written == 1) return std::nullopt;
    // The write timed out with the driver's buffer full: wait for room, but
    // not for ever.
    if (clock_.now() >= deadline) return faultOf(LinkFaultKind::StoppedTakingData, 0);
    pause(deadline);  // a closing window ends the run from here
  }
}

std::optional<LinkFault> ComPortDevice::waitUntilSent(double deadline) {
  if (handle_ == nullptr) return faultOf(LinkFaultKind::NotSetUp, 0);
  if (pipe_) return std::nullopt;  // written is handed over
  for (;;) {
    DWORD errors = 0;
    COMSTAT status{};
    if (!ClearCommError(handle_, &errors, &status)) return lineFault(GetLastError());
    if (status.cbOutQue == 0) return std::nullopt;
    if (clock_.now() >= deadline) return faultOf(LinkFaultKind::StoppedTakingData, 0);
    pause(deadline);  // a closing window ends the run from here
  }
}

void ComPortDevice::release(double drainDeadline) {
  if (handle_ == nullptr) return;
  if (pipe_) {
    // What was written stays in the pipe for the reader.
    CloseHandle(handle_);
    handle_ = nullptr;
    pipe_ = false;
    return;
  }
  // What was handed to the port may still be on its way: give it until the
  // deadline, then discard what a stalled port still holds, so closing
  // does not wait on it.
  DWORD errors = 0;
  COMSTAT status{};
  bool known = ClearCommError(handle_, &errors, &status) != FALSE;
  while (known && status.cbOutQue > 0 && clock_.now() < drainDeadline && pauseWhileReleasing(drainDeadline))
    known = ClearCommError(handle_, &errors, &status) != FALSE;
  const bool drained = known && status.cbOutQue == 0;
  if (!drained) PurgeComm(handle_, PURGE_TXABORT | PURGE_TXCLEAR);
  // An empty queue is the driver's; the last byte may still be in the
  // UART or the USB adapter, which a new speed set at once would send
  // garbled, and Windows tells nothing of it. A byte goes only once the one
  // before has left the queue, so a few byte times see it out.
  if (drained) pauseWhileReleasing(clock_.now() + lastByteOut);
  // The port as it was found, once nothing of ours is on its way.
  SetCommState(handle_, &found_);
  SetCommTimeouts(handle_, &foundTimeouts_);
  CloseHandle(handle_);
  handle_ = nullptr;
}

}  // namespace kz417
