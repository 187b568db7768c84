// The files of --plan and --record.
#include "platform/plan_files.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <optional>
#include <stdexcept>
#include <string_view>

#include "plan/definition_list.h"
#include "sentence/definition_line.h"
#ifdef _WIN32
#include "platform/win32/com_port_device.h"
#include "platform/win32/com_ports.h"
#else
#include "platform/serial_ports.h"
#endif

namespace kz417 {

namespace {

// The operating system's side of the two files: a whole file read, a file
// opened for appending, an entry appended, flushed to the disk. Each answers
// why it failed in the system's own words, or nothing.
#ifdef _WIN32

using FileHandle = void*;

std::string lastErrorReason() { return win32ErrorText(GetLastError()); }

// Paths as the command line gives them: in the ANSI code page, so the
// narrow calls.
std::optional<std::string> readWholeFile(const std::string& path, std::string& text) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return "it is a directory";
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return lastErrorReason();
  char buffer[4096];
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(file, buffer, sizeof buffer, &got, nullptr)) {
      std::string reason = lastErrorReason();
      CloseHandle(file);
      return reason;
    }
    if (got == 0) break;
    text.append(buffer, got);
  }
  CloseHandle(file);
  return std::nullopt;
}

// Written through the system's cache on the way, and flushed at each entry
// all the same (FlushFileBuffers wants GENERIC_WRITE, so appending is
// asked for at each write instead).
std::optional<std::string> openForAppending(const std::string& path, FileHandle& opened) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
    return "it is not a plain file";
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_WRITE_THROUGH, nullptr);
  if (file == INVALID_HANDLE_VALUE) return lastErrorReason();
  // NUL, CON, COM3 and the like open too.
  if (GetFileType(file) != FILE_TYPE_DISK) {
    CloseHandle(file);
    return "it is not a plain file";
  }
  opened = file;
  return std::nullopt;
}

// Windows has no flush of a directory: the new file's entry is left to
// the file system.
std::optional<std::string> keepDirectoryEntry(const std::string&) { return std::nullopt; }

std::optional<std::string> appendAll(FileHandle file, std::string_view entry) {
  while (!entry.empty()) {
    // Both offsets all ones: at the end of the file, as O_APPEND writes,
    // whoever else appended meanwhile.
    OVERLAPPED atEnd{};
    atEnd.Offset = atEnd.OffsetHigh = 0xFFFFFFFF;
    DWORD put = 0;
    if (!WriteFile(file, entry.data(), static_cast<DWORD>(entry.size()), &put, &atEnd)) return lastErrorReason();
    if (put == 0) return win32ErrorText(ERROR_WRITE_FAULT);
    entry.remove_prefix(put);
  }
  return std::nullopt;
}

std::optional<std::string> flushToDisk(FileHandle file) {
  if (FlushFileBuffers(file)) return std::nullopt;
  return lastErrorReason();
}

void closeFile(FileHandle file) { CloseHandle(file); }

bool localTime(std::time_t time, std::tm& local) { return localtime_s(&local, &time) == 0; }

// The seconds since the epoch of a broken-down time read as UTC.
std::time_t asUtc(std::tm& time) { return _mkgmtime(&time); }

#else

using FileHandle = int;

std::string systemReason(int error) { return std::strerror(error); }

std::optional<std::string> readWholeFile(const std::string& path, std::string& text) {
  const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (descriptor < 0) return systemReason(errno);
  struct stat status {};
  if (fstat(descriptor, &status) == 0 && S_ISDIR(status.st_mode)) {
    ::close(descriptor);
    return "it is a directory";
  }
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::read(descriptor, buffer, sizeof buffer);
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      ::close(descriptor);
      return systemReason(error);
    }
    text.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(descriptor);
  return std::nullopt;
}

std::optional<std::string> openForAppending(const std::string& path, FileHandle& opened) {
  const int descriptor = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY, 0644);
  if (descriptor < 0) return systemReason(errno);
  struct stat status {};
  if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
    ::close(descriptor);
    return "it is not a plain file";
  }
  opened = descriptor;
  return std::nullopt;
}

// A record made by this run is only on the disk once its directory's entry
// for it is: without this, a laptop that dies could lose the whole file.
std::optional<std::string> keepDirectoryEntry(const std::string& path) {
  const auto slash = path.find_last_of('/');
  const std::string directory = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  const int descriptor = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor < 0) return systemReason(errno);
  const bool synced = fsync(descriptor) == 0;
  const int error = errno;
  ::close(descriptor);
  if (synced) return std::nullopt;
  return systemReason(error);
}

std::optional<std::string> appendAll(FileHandle descriptor, std::string_view entry) {
  while (!entry.empty()) {
    const ssize_t put = ::write(descriptor, entry.data(), entry.size());
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return systemReason(put < 0 ? errno : EIO);
    entry.remove_prefix(static_cast<std::size_t>(put));
  }
  return std::nullopt;
}

std::optional<std::string> flushToDisk(FileHandle descriptor) {
  if (fsync(descriptor) == 0) return std::nullopt;
  return systemReason(errno);
}

void closeFile(FileHandle descriptor) { ::close(descriptor); }

bool localTime(std::time_t time, std::tm& local) { return localtime_r(&time, &local) != nullptr; }

std::time_t asUtc(std::tm& time) { return timegm(&time); }

#endif

}  // namespace

std::variant<std::string, std::string> readTextFile(const std::string& path) {
  std::string text;
  if (auto problem = readWholeFile(path, text))
    return std::variant<std::string, std::string>(std::in_place_index<1>, "cannot read " + path + ": " + *problem);
  return std::variant<std::string, std::string>(std::in_place_index<0>, std::move(text));
}

GivenDefinitions readGivenDefinitions(const CommandLine& options) {
  DefinitionList list;
  if (!options.planFile.empty()) {
    const auto text = readTextFile(options.planFile);
    if (!textFileRead(text)) return {{}, std::get<1>(text), 1};
    list = readPlanText(std::get<0>(text), options.planFile);
  } else {
    std::vector<DefinitionSource> sources;
    for (const std::string& definition : options.sendDefinitions)
      sources.push_back({"--send '" + definition + "'", definition});
    list = readDefinitions(sources);
  }
  if (!list.refusal.empty()) return {{}, std::move(list.refusal), 2};
  return {std::move(list.definitions), {}, 0};
}

std::string localIsoTime() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  if (!localTime(now, local)) return "?";
  char stamp[32];
  if (std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%S", &local) == 0) return "?";
  // The offset is the local time read as UTC less the time itself (strftime's
  // %z names the zone on Windows), in ISO 8601's extended form: +01:00.
  std::tm asRead = local;
  const long offsetMinutes = static_cast<long>(asUtc(asRead) - now) / 60;
  const long minutes = offsetMinutes < 0 ? -offsetMinutes : offsetMinutes;
  char offset[48];
  std::snprintf(offset, sizeof offset, "%c%02ld:%02ld", offsetMinutes < 0 ? '-' : '+', minutes / 60, minutes % 60);
  return std::string(stamp) + offset;
}

std::variant<std::unique_ptr<RecordFile>, std::string> RecordFile::open(const std::string& path,
                                                                         const CommandLine& options) {
  FileHandle file{};
  if (auto problem = openForAppending(path, file)) return "cannot append to the record " + path + ": " + *problem;
  if (auto problem = keepDirectoryEntry(path)) {
    closeFile(file);
    return "cannot keep the record " + path + " on the disk: " + *problem;
  }
  CommandLine devices = options;
  if (options.simulate) {
    devices.com1Device = devices.com2Device = "stand-in";
    devices.com1Named = devices.com2Named = true;
  }
  return std::unique_ptr<RecordFile>(new RecordFile(path, file, std::move(devices)));
}

RecordFile::RecordFile(std::string path, FileHandle file, CommandLine options)
    : path_(std::move(path)), file_(file), options_(std::move(options)) {}

RecordFile::~RecordFile() { closeFile(file_); }

void RecordFile::recordDownload(const SentenceDefinition& definition, int portNumber, const DownloadOutcome& outcome) {
  // The device the port leads to now, as the set-up just found it.
  const std::string device = portDevice(options_, portNumber);
  const std::string entry = recordEntry(definition, localIsoTime(), device, outcome);
  if (auto problem = appendAll(file_, entry))
    throw std::runtime_error("cannot write to the record " + path_ + ": " + *problem + "; the download of " +
                             definitionLine(definition) + " (" + outcomeText(outcome) + ") is not in it");
  if (auto problem = flushToDisk(file_))
    throw std::runtime_error("cannot flush the record " + path_ + " to the disk: " + *problem);
}

}  // namespace kz417
