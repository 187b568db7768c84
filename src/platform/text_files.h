#pragma once

#include <cstddef>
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

// Reads on until the end, or until the text holds more than `largest`
// bytes (a device such as /dev/zero has no end).
std::optional<std::string> readWholeFile(const std::string& path, std::string& text, std::size_t largest);
// Created where there is none; anything but a plain file (a FIFO, a device,
// a directory) refused without waiting for a far end.
std::optional<std::string> openForAppending(const std::string& path, FileHandle& opened);
// The new file's entry in its directory kept on the disk too.
std::optional<std::string> keepDirectoryEntry(const std::string& path);

// Where the file ends, and up to `most` bytes before that.
struct FileEnd {
  std::uint64_t size = 0;
  std::string tail;
};
std::optional<std::string> readFileEnd(FileHandle file, std::size_t most, FileEnd& end);
// Up to `most` bytes from the file's start.
std::optional<std::string> readFileStart(FileHandle file, std::size_t most, std::string& start);
// Appended at the end, whatever was written there meanwhile.
std::optional<std::string> appendAll(FileHandle file, std::string_view entry);
// The file cut back to this size: what a failed append left behind goes.
std::optional<std::string> cutBack(FileHandle file, std::uint64_t size);
std::optional<std::string> flushToDisk(FileHandle file);
void closeFile(FileHandle file);

// Whether the path still leads to the open file: an editor that saves by
// writing a new file and renaming it over the old one leaves the old one
// open here and nowhere else (compared by device and inode, or volume and
// file index).
enum class PathLeads { ToTheFile, Elsewhere, Nowhere };
PathLeads wherePathLeads(const std::string& path, FileHandle file);

// TIME as local time; false where it cannot be told.
bool localTime(std::time_t time, std::tm& local);
// The seconds since the epoch of a broken-down time read as UTC.
std::time_t asUtc(std::tm& time);

// A text file (a plan) of at most `largest` bytes read whole, as
// kz417-download --plan and kz417-fields --plan both read it: its text, or
// why it cannot be read.
struct TextFileRead {
  std::string text;
  std::string problem;  // "cannot read PATH: why"; empty once read
  bool read() const { return problem.empty(); }
};
inline TextFileRead readTextFile(const std::string& path, std::size_t largest) {
  TextFileRead file;
  std::optional<std::string> problem = readWholeFile(path, file.text, largest);
  if (!problem && file.text.size() > largest)
    problem = "it holds more than " + std::to_string(largest / 1024 / 1024) + " MiB, far more than any plan";
  if (problem) file = {{}, "cannot read " + path + ": " + *problem};
  return file;
}

}  // namespace kz417
