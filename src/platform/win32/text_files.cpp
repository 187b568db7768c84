// The plan and record files on Windows.
#include "platform/text_files.h"

#include <windows.h>

#include <algorithm>

#include "platform/win32/serial_device.h"

namespace kz417 {

namespace {

std::string lastErrorReason() { return win32ErrorText(GetLastError()); }

HANDLE handleOf(FileHandle file) { return reinterpret_cast<HANDLE>(file); }

}  // namespace

// Paths as the command line gives them: in the ANSI code page, so the
// narrow calls.
std::optional<std::string> readWholeFile(const std::string& path, std::string& text, std::size_t largest) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return "it is a directory";
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return lastErrorReason();
  char buffer[4096];
  while (text.size() <= largest) {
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
// asked for at each write instead). Read too: an entry looks at the byte
// before it. Shared for deleting, so that an editor can still save by
// renaming its new file over this one.
std::optional<std::string> openForAppending(const std::string& path, FileHandle& opened) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
    return "it is not a plain file";
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_WRITE_THROUGH, nullptr);
  if (file == INVALID_HANDLE_VALUE) return lastErrorReason();
  // NUL, CON, COM3, a pipe and the like open too.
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

std::optional<std::string> readFileEnd(FileHandle file, std::size_t most, FileEnd& end) {
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(handleOf(file), &size)) return lastErrorReason();
  end.size = static_cast<std::uint64_t>(size.QuadPart);
  end.tail.assign(static_cast<std::size_t>(std::min<std::uint64_t>(most, end.size)), '\0');
  std::size_t got = 0;
  while (got < end.tail.size()) {
    const std::uint64_t offset = end.size - end.tail.size() + got;
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset & 0xFFFFFFFF);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD read = 0;
    if (!ReadFile(handleOf(file), end.tail.data() + got, static_cast<DWORD>(end.tail.size() - got), &read, &at)) {
      if (GetLastError() == ERROR_HANDLE_EOF) break;
      return lastErrorReason();
    }
    if (read == 0) break;
    got += read;
  }
  end.tail.resize(got);
  return std::nullopt;
}

std::optional<std::string> readFileStart(FileHandle file, std::size_t most, std::string& start) {
  start.assign(most, '\0');
  std::size_t got = 0;
  while (got < start.size()) {
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(got);
    DWORD read = 0;
    if (!ReadFile(handleOf(file), start.data() + got, static_cast<DWORD>(start.size() - got), &read, &at)) {
      if (GetLastError() == ERROR_HANDLE_EOF) break;
      return lastErrorReason();
    }
    if (read == 0) break;
    got += read;
  }
  start.resize(got);
  return std::nullopt;
}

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

std::optional<std::string> cutBack(FileHandle file, std::uint64_t size) {
  FILE_END_OF_FILE_INFO end{};
  end.EndOfFile.QuadPart = static_cast<LONGLONG>(size);
  if (SetFileInformationByHandle(handleOf(file), FileEndOfFileInfo, &end, sizeof end)) return std::nullopt;
  return lastErrorReason();
}

std::optional<std::string> flushToDisk(FileHandle file) {
  if (FlushFileBuffers(handleOf(file))) return std::nullopt;
  return lastErrorReason();
}

void closeFile(FileHandle file) { CloseHandle(handleOf(file)); }

PathLeads wherePathLeads(const std::string& path, FileHandle file) {
  // No access asked: only the file's identity is wanted.
  HANDLE atPath = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (atPath == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? PathLeads::Nowhere : PathLeads::Elsewhere;
  }
  BY_HANDLE_FILE_INFORMATION there{};
  BY_HANDLE_FILE_INFORMATION open{};
  const bool known = GetFileInformationByHandle(atPath, &there) && GetFileInformationByHandle(handleOf(file), &open);
  CloseHandle(atPath);
  const bool same = known && there.dwVolumeSerialNumber == open.dwVolumeSerialNumber &&
                    there.nFileIndexHigh == open.nFileIndexHigh && there.nFileIndexLow == open.nFileIndexLow;
  return same ? PathLeads::ToTheFile : PathLeads::Elsewhere;
}

bool localTime(std::time_t time, std::tm& local) { return localtime_s(&local, &time) == 0; }

std::time_t asUtc(std::tm& time) { return _mkgmtime(&time); }

}  // namespace kz417
