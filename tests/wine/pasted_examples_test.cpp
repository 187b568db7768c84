// The Windows examples of README.md and README-Windows.txt, run as a
// technician pastes them into a Command Prompt: each line through cmd, in
// the programs' folder. `--version` is added to each, so nothing opens a
// port or waits, yet a word cmd passes on that the program does not take
// (a trailing "::" comment, a quote split at its blank) makes it refuse the
// line with status 2.
#include <gtest/gtest.h>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/device_line.h"
#include "wine_run.h"

namespace kz417::testing {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> linesOf(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// The lines of README.md's ```bat blocks.
std::vector<std::string> readmeExamples() {
  std::vector<std::string> examples;
  bool inBlock = false;
  for (const std::string& line : linesOf(std::string(KZ417_SOURCE_ROOT) + "/README.md")) {
    if (line.rfind("```", 0) == 0) {
      inBlock = line == "```bat";
      continue;
    }
    if (inBlock && !line.empty()) examples.push_back(line);
  }
  return examples;
}

// The lines of README-Windows.txt that start a program of the kit.
std::vector<std::string> zipReadmeExamples() {
  std::vector<std::string> examples;
  for (const std::string& line : linesOf(std::string(KZ417_SOURCE_ROOT) + "/packaging/windows/README-Windows.txt"))
    if (line.rfind(".\\kz417-", 0) == 0) examples.push_back(line);
  return examples;
}

// "kz417-fields" of ".\kz417-fields COM4".
std::string programOf(const std::string& example) {
  const std::size_t end = example.find_first_of(" >", 2);
  return example.substr(2, end == std::string::npos ? std::string::npos : end - 2);
}

// A folder holding the programs of the cross build, as the zip unpacks.
class ProgramsFolder {
 public:
  ProgramsFolder() {
    for (const fs::directory_entry& entry : fs::directory_iterator(KZ417_WINDOWS_BUILD))
      if (entry.path().extension() == ".exe") fs::copy_file(entry.path(), scratch_.file(entry.path().filename()));
  }
  std::string file(const std::string& name) const { return scratch_.file(name); }
  bool holds(const std::string& program) const { return fs::exists(file(program + ".exe")); }

 private:
  TempDirectory scratch_;
};

// Runs each line as cmd would, one after another in a batch file, and tells
// the status of each.
std::vector<std::string> statusesOf(const ProgramsFolder& folder, const std::vector<std::string>& examples,
                                    std::string& output) {
  const std::string batch = folder.file("examples.bat");
  {
    std::ofstream script(batch, std::ios::binary);
    script << "@echo off\r\ncd /d \"%~dp0\"\r\n";
    for (const std::string& example : examples) script << example << " --version\r\necho status %ERRORLEVEL%\r\n";
  }
  const WineResult ran = runUnderWine({"cmd", "/c", "Z:" + batch}, {});
  output = ran.output;
  std::vector<std::string> statuses;
  const std::regex status("status (\\d+)");
  for (std::sregex_iterator found(output.begin(), output.end(), status), end; found != end; ++found)
    statuses.push_back((*found)[1]);
  return statuses;
}

TEST(PastedExamples, EveryWindowsExampleOfBothReadmesIsTakenAsItStandsByCmd) {
  ProgramsFolder folder;
  std::vector<std::string> examples = readmeExamples();
  ASSERT_GE(examples.size(), 4u) << "README.md's ```bat blocks";
  const std::vector<std::string> zipExamples = zipReadmeExamples();
  ASSERT_GE(zipExamples.size(), 10u) << "README-Windows.txt";
  // Only the programs this build makes.
  for (const std::string& example : zipExamples)
    if (folder.holds(programOf(example))) examples.push_back(example);
  for (const std::string& example : examples)
    EXPECT_EQ(example.rfind(".\\", 0), 0u) << example << ": PowerShell starts a program of this folder only as .\\";

  std::string output;
  const std::vector<std::string> statuses = statusesOf(folder, examples, output);
  ASSERT_EQ(statuses.size(), examples.size()) << output;
  for (std::size_t i = 0; i < examples.size(); ++i)
    EXPECT_EQ(statuses[i], "0") << examples[i] << "\n" << output;
}

}  // namespace
}  // namespace kz417::testing
