// The files of --plan and --record.
#include "platform/plan_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <stdexcept>

#include "plan/definition_list.h"
#include "platform/serial_ports.h"
#include "sentence/definition_line.h"

namespace kz417 {

namespace {

// Takes the definitions to send from a plan file or from the --send options, and appends an entry
// for each download reported to it to a record file. Problems with the input or with opening the
// record come back as text, while a failure to write an entry is thrown as an exception. The
// record is opened and its directory synced before a RecordFile exists, and that object then owns
// the descriptor until it is destroyed.
std::string systemReason(int error) { return std::strerror(error); }

// A record made by this run is only on the disk once its directory's entry
// for it is: without this, a laptop that dies could lose the whole file.
bool syncDirectoryOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  // "boat.txt" gives ".", "/boat.txt" gives "/" and "logs/boat.txt" gives "logs".
  const std::string directory = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  const int descriptor = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor < 0) return false;
  const bool synced = fsync(descriptor) == 0;
  ::close(descriptor);
  return synced;
}

}  // namespace

// Both alternatives are strings, so only the index tells them apart: 0 holds the file's text, 1
// the message. Each return therefore builds its alternative by index.
std::variant<std::string, std::string> readTextFile(const std::string& path) {
  const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (descriptor < 0) return std::variant<std::string, std::string>(std::in_place_index<1>, "cannot read " + path + ": " + systemReason(errno));
  struct stat status {};
  // Opening a directory for reading succeeds, and only read would fail, so it is caught here with
  // a plainer message.
  if (fstat(descriptor, &status) == 0 && S_ISDIR(status.st_mode)) {
    ::close(descriptor);
    return std::variant<std::string, std::string>(std::in_place_index<1>, "cannot read " + path + ": it is a directory");
  }
  std::string text;
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::read(descriptor, buffer, sizeof buffer);
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      // Saved first, because close may change errno.
      const int error = errno;
      ::close(descriptor);
      return std::variant<std::string, std::string>(std::in_place_index<1>, "cannot read " + path + ": " + systemReason(error));
    }
    text.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(descriptor);
  return std::variant<std::string, std::string>(std::in_place_index<0>, std::move(text));
}

// A plan file takes precedence: with one named, the --send definitions are not looked at. The last
// member is 1 for an unreadable file, 2 for a refused definition and 0 otherwise; a refusal leaves
// the definitions empty, even those that were good.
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
  localtime_r(&now, &local);
  char stamp[40];
  // %z gives +0100; ISO 8601's extended form wants +01:00.
  if (std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%S%z", &local) == 0) return "?";
  std::string text(stamp);
  // A stamp of 24 characters ending in +0100 gets its colon at index 22, which makes it +01:00.
  if (text.size() >= 5) text.insert(text.size() - 2, ":");
  return text;
}

std::variant<std::unique_ptr<RecordFile>, std::string> RecordFile::open(const std::string& path,
                                                                         const CommandLine& options) {
  // O_APPEND puts every write at the file's current end, so entries from earlier runs stay.
  const int descriptor = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY, 0644);
  if (descriptor < 0) return "cannot append to the record " + path + ": " + systemReason(errno);
  struct stat status {};
  if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
    ::close(descriptor);
    return "cannot append to the record " + path + ": it is not a plain file";
  }
  if (!syncDirectoryOf(path)) {
    const int error = errno;
    ::close(descriptor);
    return "cannot keep the record " + path + " on the disk: " + systemReason(error);
  }
  // A copy, so that the changes for --simulate leave the caller's options alone.
  CommandLine devices = options;
  if (options.simulate) {
    devices.com1Device = devices.com2Device = "stand-in";
    devices.com1Named = devices.com2Named = true;
  }
  return std::unique_ptr<RecordFile>(new RecordFile(path, descriptor, std::move(devices)));
}

RecordFile::RecordFile(std::string path, int descriptor, CommandLine options)
    : path_(std::move(path)), descriptor_(descriptor), options_(std::move(options)) {}

RecordFile::~RecordFile() { ::close(descriptor_); }

void RecordFile::recordDownload(const SentenceDefinition& definition, int portNumber, const DownloadOutcome& outcome) {
  // The device the port leads to now, as the set-up just found it.
  const std::string device = portDevice(options_, portNumber);
  const std::string entry = recordEntry(definition, localIsoTime(), device, outcome);
  std::size_t written = 0;
  while (written < entry.size()) {
    // write may take only part of the entry: if 200 of 300 bytes went, the next round sends the
    // 100 from offset 200.
    const ssize_t put = ::write(descriptor_, entry.data() + written, entry.size() - written);
    if (put < 0 && errno == EINTR) continue;
    // A result of 0 sets no errno, so EIO stands in as the reason.
    if (put <= 0)
      throw std::runtime_error("cannot write to the record " + path_ + ": " + systemReason(put < 0 ? errno : EIO) +
                               "; the download of " + definitionLine(definition) + " (" + outcomeText(outcome) +
                               ") is not in it");
    written += static_cast<std::size_t>(put);
  }
  // write only hands the bytes to the kernel; returning after fsync means that the entry was
  // flushed before the caller goes on.
  if (fsync(descriptor_) != 0)
    throw std::runtime_error("cannot flush the record " + path_ + " to the disk: " + systemReason(errno));
}

}  // namespace kz417
