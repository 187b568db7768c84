/*
 * Gives the tests serial devices made of pseudo-terminals, and finds out which processes hold a
 * device. The test reads and writes the master end while the tool opens the slave by its path;
 * receiveUntil and settle gather what arrives in one shared buffer. Holders are found through
 * /proc by device number, not by name. For tests run as root, a copy of the tool and a setpriv
 * prefix are prepared, from which the session options are then built.
 */
#include "e2e/device_line.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <stdexcept>
#include <utility>

namespace kz417::testing {

DeviceLine::DeviceLine() {
  // Close-on-exec throughout: the tool must not inherit the far end, or
  // closing it here would not hang the device up.
  master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) throw std::runtime_error("no pseudo-terminal");
  std::array<char, 128> name{};
  if (ptsname_r(master_, name.data(), name.size()) != 0) throw std::runtime_error("no pseudo-terminal name");
  path_ = name.data();
  // While this descriptor is open, the master's reads do not fail with EIO when the tool has not
  // yet opened the device or has closed it again.
  slave_ = open(path_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (slave_ < 0) throw std::runtime_error("cannot open " + path_);
  struct stat status {};
  fstat(slave_, &status);
  // Kept because the path may lead nowhere once unplug() has closed the master, while holders can
  // still be found by number.
  deviceNumber_ = status.st_rdev;
  // The inner loop of receiveUntil ends on a read that finds nothing; a blocking master would hang
  // there past the deadline.
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
}

DeviceLine::~DeviceLine() {
  if (master_ >= 0) close(master_);
  if (slave_ >= 0) close(slave_);
}

// Closing the master hangs up the slave for whoever has it open. The -1 ends the loops of
// receiveUntil, send and settle and keeps the destructor from closing it twice.
void DeviceLine::unplug() {
  if (master_ >= 0) close(master_);
  master_ = -1;
}

// COUNT is a total since the start, not an addition: with 10 bytes in, a COUNT of 15 waits for
// five more. After the timeout the result is simply shorter.
const std::string& DeviceLine::receiveUntil(std::size_t count, Timeout timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (master_ >= 0 && received_.size() < count) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd watch{master_, POLLIN, 0};
    if (poll(&watch, 1, static_cast<int>(std::min<long>(left.count(), 20))) <= 0) continue;
    // One byte at a time, so that a fault can be made at an exact byte.
    char byte = 0;
    while (received_.size() < count && read(master_, &byte, 1) == 1) received_.push_back(byte);
  }
  return received_;
}

void DeviceLine::send(std::string_view bytes) {
  while (master_ >= 0 && !bytes.empty()) {
    const ssize_t written = write(master_, bytes.data(), bytes.size());
    if (written > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(written));
    } else {
      pollfd watch{master_, POLLOUT, 0};
      poll(&watch, 1, 20);
    }
  }
}

// Reads for the whole DURATION, however much arrives, and so also shows bytes beyond the count at
// which receiveUntil stopped.
const std::string& DeviceLine::settle(Timeout duration) {
  const auto deadline = std::chrono::steady_clock::now() + duration;
  while (master_ >= 0 && std::chrono::steady_clock::now() < deadline) {
    pollfd watch{master_, POLLIN, 0};
    if (poll(&watch, 1, 10) <= 0) continue;
    std::array<char, 256> buffer{};
    const ssize_t n = read(master_, buffer.data(), buffer.size());
    if (n > 0) received_.append(buffer.data(), static_cast<std::size_t>(n));
  }
  return received_;
}

TempDirectory::TempDirectory() {
  // mkdtemp replaces the six X in place, so the same string holds the real name afterwards.
  std::string pattern = std::filesystem::temp_directory_path() / "kz417-e2e-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDirectory::~TempDirectory() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

namespace {

std::vector<pid_t> holdersOfDevice(dev_t device) {
  std::vector<pid_t> holders;
  std::error_code error;
  for (const auto& process : std::filesystem::directory_iterator("/proc", error)) {
    const std::string name = process.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const pid_t pid = std::stoi(name);
    // The test holds the slave itself through its DeviceLine and would otherwise turn up in the
    // result.
    if (pid == getpid()) continue;
    std::error_code unreadable;
    for (const auto& fd : std::filesystem::directory_iterator(process.path() / "fd", unreadable)) {
      // stat follows the descriptor to the device, whether its node is there or not.
      struct stat status {};
      if (stat(fd.path().c_str(), &status) == 0 && S_ISCHR(status.st_mode) && status.st_rdev == device) {
        holders.push_back(pid);
        // One matching descriptor is enough: a process that has the device open twice is listed
        // once.
        break;
      }
    }
  }
  return holders;
}

}  // namespace

std::vector<pid_t> holdersOf(const std::string& path) {
  struct stat status {};
  if (stat(path.c_str(), &status) != 0 || !S_ISCHR(status.st_mode)) return {};
  return holdersOfDevice(status.st_rdev);
}

std::vector<pid_t> holdersOf(const DeviceLine& line) { return holdersOfDevice(line.deviceNumber()); }

// Free means that the device opens and that nobody else holds a flock on it; LOCK_NB turns a wait
// for the lock into an immediate no.
bool freeForOthers(const std::string& path) {
  const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  const bool locked = flock(fd, LOCK_EX | LOCK_NB) == 0;
  if (locked) flock(fd, LOCK_UN);
  close(fd);
  return locked;
}

UnprivilegedRun::UnprivilegedRun(std::string program) {
  binary_ = std::move(program);
  const std::string copied = std::filesystem::path(binary_).filename().string();
  if (geteuid() != 0) return;  // the test itself has no privileges
  const passwd* nobody = getpwnam("nobody");
  if (nobody == nullptr || nobody->pw_uid == 0) {
    unavailable_ = "there is no user nobody to run the tool as";
    return;
  }
  const char* setpriv = nullptr;
  for (const char* candidate : {"/usr/bin/setpriv", "/bin/setpriv"})
    if (access(candidate, X_OK) == 0) setpriv = candidate;
  if (setpriv == nullptr) {
    unavailable_ = "setpriv is not installed, so the tool cannot be run as nobody";
    return;
  }
  // The build tree may lie where nobody cannot reach it.
  copyDirectory_.emplace();
  // mkdtemp makes the directory with mode 0700, which nobody could not enter.
  chmod(copyDirectory_->path().c_str(), 0755);
  const std::string original = binary_;
  binary_ = copyDirectory_->path() + "/" + copied;
  std::error_code error;
  std::filesystem::copy_file(original, binary_, error);
  if (error || chmod(binary_.c_str(), 0755) != 0) {
    unavailable_ = "the tool cannot be copied where nobody may run it";
    return;
  }
  // Set last, so that it stays empty after every earlier return; options() then passes the
  // arguments on without a change of user.
  prefix_ = {setpriv, "--reuid=" + std::to_string(nobody->pw_uid), "--regid=" + std::to_string(nobody->pw_gid),
             "--clear-groups"};
}

SessionOptions UnprivilegedRun::options(const std::vector<std::string>& arguments) const {
  SessionOptions options;
  if (prefix_.empty()) {
    options.arguments = arguments;
    return options;
  }
  // With nobody as 65534, the argument --help becomes setpriv --reuid=65534 --regid=65534
  // --clear-groups, the copy's path, --help.
  options.program = prefix_.front();
  options.arguments.assign(prefix_.begin() + 1, prefix_.end());
  options.arguments.push_back(binary_);
  options.arguments.insert(options.arguments.end(), arguments.begin(), arguments.end());
  return options;
}

void UnprivilegedRun::grantDevice(const std::string& path) const {
  if (!prefix_.empty()) chmod(path.c_str(), 0666);
}

// Undoes line wrapping: rows " one", "" and "  two" give "one two".
std::string joinedRows(TerminalSession& session, int first, int last) {
  std::string joined;
  for (int row = first; row <= last; ++row) {
    std::string text = session.rowText(row);
    const auto start = text.find_first_not_of(' ');
    if (start == std::string::npos) continue;
    if (!joined.empty()) joined += ' ';
    joined += text.substr(start);
  }
  return joined;
}

}  // namespace kz417::testing
