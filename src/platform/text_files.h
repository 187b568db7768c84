#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace kz417 {

// The operating system's side of the plan and record files: a whole file
// read, a file opened for appending, an entry appended, flushed to the
// disk. Each answers why it failed in the system's own words, or nothing.
// The Linux and Win32 twins of text_files.cpp define them.

// A file open for appending: a descriptor on Linux, a HANDLE on Windows,
// each kept in this number.
using FileHandle = std::intptr_t;

std::optional<std::string> readWholeFile(const std::string& path, std::string& text);
std::optional<std::string> openForAppending(const std::string& path, FileHandle& opened);
// The new file's entry in its directory kept on the disk too.
std::optional<std::string> keepDirectoryEntry(const std::string& path);
std::optional<std::string> appendAll(FileHandle file, std::string_view entry);
std::optional<std::string> flushToDisk(FileHandle file);
void closeFile(FileHandle file);

// TIME as local time; false where it cannot be told.
bool localTime(std::time_t time, std::tm& local);
// The seconds since the epoch of a broken-down time read as UTC.
std::time_t asUtc(std::tm& time);

// A text file (a plan) read whole, as kz417-download --plan and
// kz417-fields --plan both read it: its text, or why it cannot be read.
struct TextFileRead {
  std::string text;
  std::string problem;  // "cannot read PATH: why"; empty once read
  bool read() const { return problem.empty(); }
};
inline TextFileRead readTextFile(const std::string& path) {
  TextFileRead file;
  if (auto problem = readWholeFile(path, file.text)) file = {{}, "cannot read " + path + ": " + *problem};
  return file;
}

}  // namespace kz417
