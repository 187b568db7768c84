// Each program of the zip as Windows shows it (program_facts.exe reads
// what Windows reads): a version resource that names it and its version,
// an application manifest that makes UTF-8 its code page and asks for the
// user's own rights only, and no symbol table left (stripped).
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "wine_run.h"

namespace kz417::testing {
namespace {

namespace fs = std::filesystem;

// "1.0" of "kz417-download 1.0".
std::string toolVersion() {
  const WineResult told = runUnderWine({windowsBuildFile("kz417-download.exe"), "--version"}, {});
  const std::string& text = told.output;
  const std::size_t blank = text.find(' ');
  const std::size_t end = text.find_first_of("\r\n");
  return blank == std::string::npos ? "" : text.substr(blank + 1, end - blank - 1);
}

TEST(WindowsPrograms, EachCarriesItsVersionAndManifestAndIsStripped) {
  std::vector<fs::path> programs;
  for (const fs::directory_entry& entry : fs::directory_iterator(KZ417_WINDOWS_BUILD))
    if (entry.path().extension() == ".exe") programs.push_back(entry.path());
  ASSERT_FALSE(programs.empty());
  const std::string version = toolVersion();
  ASSERT_EQ(version, "1.0");
  for (const fs::path& program : programs) {
    SCOPED_TRACE(program.filename().string());
    const WineResult facts = runUnderWine({windowsBuildFile("tests/program_facts.exe"), "Z:" + program.string()}, {});
    ASSERT_EQ(facts.exitStatus, 0) << facts.output;
    const std::vector<std::string> expected = {"FileDescription: ",
                                               "ProductName: kz417-download\r\n",
                                               "ProductVersion: " + version + "\r\n",
                                               "FileVersion: " + version + "\r\n",
                                               "OriginalFilename: " + program.filename().string() + "\r\n",
                                               "activeCodePage: UTF-8\r\n",
                                               "requestedExecutionLevel: asInvoker\r\n",
                                               "stripped: yes\r\n"};
    for (const std::string& fact : expected)
      EXPECT_NE(facts.output.find(fact), std::string::npos) << fact << "\n" << facts.output;
  }
}

// The little-endian number of SIZE bytes at OFFSET of BYTES.
std::uint32_t numberAt(const std::string& bytes, std::size_t offset, std::size_t size) {
  std::uint32_t value = 0;
  for (std::size_t i = size; i-- > 0;) value = value << 8 | static_cast<unsigned char>(bytes.at(offset + i));
  return value;
}

// Two builds of one commit are the same bytes: the header holds no link
// time. And the Windows it asks for is the one README-Windows.txt names.
TEST(WindowsPrograms, EachHeaderHoldsNoLinkTimeAndAsksForWindows10) {
  for (const char* name : {"kz417-download.exe", "kz417-monitor.exe", "kz417-fields.exe"}) {
    SCOPED_TRACE(name);
    std::ifstream in(windowsBuildFile(name), std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ASSERT_GT(bytes.size(), 0x200u);
    const std::size_t header = numberAt(bytes, 0x3C, 4);
    ASSERT_EQ(bytes.substr(header, 4), std::string("PE\0\0", 4));
    EXPECT_EQ(numberAt(bytes, header + 8, 4), 0u) << "TimeDateStamp";
    const std::size_t optional = header + 24;
    EXPECT_EQ(numberAt(bytes, optional + 40, 2), 10u) << "MajorOperatingSystemVersion";
    EXPECT_EQ(numberAt(bytes, optional + 48, 2), 10u) << "MajorSubsystemVersion";
    EXPECT_EQ(numberAt(bytes, optional + 50, 2), 0u) << "MinorSubsystemVersion";
  }
}

}  // namespace
}  // namespace kz417::testing
