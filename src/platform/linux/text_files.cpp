// The plan and record files on Linux.
#include "platform/text_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace kz417 {

namespace {

std::string systemReason(int error) { return std::strerror(error); }

int descriptorOf(FileHandle file) { return static_cast<int>(file); }

}  // namespace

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

std::optional<std::string> appendAll(FileHandle file, std::string_view entry) {
  const int descriptor = descriptorOf(file);
  while (!entry.empty()) {
    const ssize_t put = ::write(descriptor, entry.data(), entry.size());
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return systemReason(put < 0 ? errno : EIO);
    entry.remove_prefix(static_cast<std::size_t>(put));
  }
  return std::nullopt;
}

std::optional<std::string> flushToDisk(FileHandle file) {
  if (fsync(descriptorOf(file)) == 0) return std::nullopt;
  return systemReason(errno);
}

void closeFile(FileHandle file) { ::close(descriptorOf(file)); }

bool localTime(std::time_t time, std::tm& local) { return localtime_r(&time, &local) != nullptr; }

std::time_t asUtc(std::tm& time) { return timegm(&time); }

}  // namespace kz417
