// Each program of the zip as Windows shows it (program_facts.exe reads
// what Windows reads): a version resource that names it and its version,
// an application manifest that makes UTF-8 its code page and asks for the
// user's own rights only, and no symbol table left (stripped).
#include <gtest/gtest.h>

#include <filesystem>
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

}  // namespace
}  // namespace kz417::testing
