// The plan and record files on Linux.
#include "platform/text_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

namespace kz417 {

namespace {

std::string systemReason(int error) { return std::strerror(error); }

int descriptorOf(FileHandle file) { return static_cast<int>(file); }

}  // namespace

std::optional<std::string> readWholeFile(const std::string& path, std::string& text, std::size_t largest) {
  const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (descriptor < 0) return systemReason(errno);
  struct stat status {};
  if (fstat(descriptor, &status) == 0 && S_ISDIR(status.st_mode)) {
    ::close(descriptor);
    return "it is a directory";
  }
  char buffer[4096];
  while (text.size() <= largest) {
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
  // Read as well as written: an entry looks at the byte before it. What the
  // path leads to is looked at first, since opening a FIFO waits for its far
  // end; and the open does not wait either, for one put there in between.
  struct stat status {};
  if (::stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode))
    return S_ISDIR(status.st_mode) ? systemReason(EISDIR) : "it is not a plain file";
  const int descriptor = ::open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0644);
  if (descriptor < 0) return errno == ENXIO ? "it is not a plain file" : systemReason(errno);
  if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
    ::close(descriptor);
    return "it is not a plain file";
  }
  // A plain file never blocks; the flag goes all the same, so no write is
  // ever cut short by it.
  const int flags = fcntl(descriptor, F_GETFL);
  if (flags >= 0) fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK);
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

std::optional<std::string> readFileEnd(FileHandle file, std::size_t most, FileEnd& end) {
  const int descriptor = descriptorOf(file);
  struct stat status {};
  if (fstat(descriptor, &status) != 0) return systemReason(errno);
  end.size = static_cast<std::uint64_t>(status.st_size);
  end.tail.assign(static_cast<std::size_t>(std::min<std::uint64_t>(most, end.size)), '\0');
  std::size_t got = 0;
  while (got < end.tail.size()) {
    const ssize_t read = ::pread(descriptor, end.tail.data() + got, end.tail.size() - got,
                                 static_cast<off_t>(end.size - end.tail.size() + got));
    if (read < 0 && errno == EINTR) continue;
    if (read < 0) return systemReason(errno);
    if (read == 0) break;
    got += static_cast<std::size_t>(read);
  }
  end.tail.resize(got);
  return std::nullopt;
}

std::optional<std::string> readFileStart(FileHandle file, std::size_t most, std::string& start) {
  start.assign(most, '\0');
  std::size_t got = 0;
  while (got < start.size()) {
    const ssize_t read = ::pread(descriptorOf(file), start.data() + got, start.size() - got, static_cast<off_t>(got));
    if (read < 0 && errno == EINTR) continue;
    if (read < 0) return systemReason(errno);
    if (read == 0) break;
    got += static_cast<std::size_t>(read);
  }
  start.resize(got);
  return std::nullopt;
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

std::optional<std::string> cutBack(FileHandle file, std::uint64_t size) {
  while (ftruncate(descriptorOf(file), static_cast<off_t>(size)) != 0) {
    if (errno != EINTR) return systemReason(errno);
  }
  return std::nullopt;
}

std::optional<std::string> flushToDisk(FileHandle file) {
  if (fsync(descriptorOf(file)) == 0) return std::nullopt;
  return systemReason(errno);
}

void closeFile(FileHandle file) { ::close(descriptorOf(file)); }

PathLeads wherePathLeads(const std::string& path, FileHandle file) {
  struct stat atPath {};
  struct stat open {};
  if (::stat(path.c_str(), &atPath) != 0) return errno == ENOENT ? PathLeads::Nowhere : PathLeads::Elsewhere;
  if (fstat(descriptorOf(file), &open) != 0) return PathLeads::Elsewhere;
  return atPath.st_dev == open.st_dev && atPath.st_ino == open.st_ino ? PathLeads::ToTheFile : PathLeads::Elsewhere;
}

bool localTime(std::time_t time, std::tm& local) { return localtime_r(&time, &local) != nullptr; }

std::time_t asUtc(std::tm& time) { return timegm(&time); }

}  // namespace kz417
