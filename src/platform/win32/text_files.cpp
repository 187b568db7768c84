// The plan and record files on Windows.
#include "platform/text_files.h"

#include <windows.h>

#include "platform/win32/serial_device.h"

namespace kz417 {

namespace {

std::string lastErrorReason() { return win32ErrorText(GetLastError()); }

HANDLE handleOf(FileHandle file) { return reinterpret_cast<HANDLE>(file); }

}  // namespace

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
  opened = reinterpret_cast<FileHandle>(file);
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
    if (!WriteFile(handleOf(file), entry.data(), static_cast<DWORD>(entry.size()), &put, &atEnd)) return lastErrorReason();
    if (put == 0) return win32ErrorText(ERROR_WRITE_FAULT);
    entry.remove_prefix(put);
  }
  return std::nullopt;
}

std::optional<std::string> flushToDisk(FileHandle file) {
  if (FlushFileBuffers(handleOf(file))) return std::nullopt;
  return lastErrorReason();
}

void closeFile(FileHandle file) { CloseHandle(handleOf(file)); }

bool localTime(std::time_t time, std::tm& local) { return localtime_s(&local, &time) == 0; }

std::time_t asUtc(std::tm& time) { return _mkgmtime(&time); }

}  // namespace kz417
