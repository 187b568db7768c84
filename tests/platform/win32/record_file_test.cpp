// The record on Windows: the Win32 twin of the plan and record files under
// the same promises as on Linux, run under wine.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/plan_files.h"
#include "plan/definition_list.h"
#include "sentence/definition_line.h"

namespace kz417 {
namespace {

// A directory of its own for each test, removed with what it holds.
class Scratch {
 public:
  Scratch() {
    path_ = std::filesystem::temp_directory_path() / ("kz417-record-" + std::to_string(GetCurrentProcessId()) + "-" +
                                                      std::to_string(GetTickCount64()));
    std::filesystem::create_directories(path_);
  }
  ~Scratch() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  std::string file(const char* name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

std::string contentsOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void write(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

std::unique_ptr<RecordFile> openRecord(const std::string& path) {
  CommandLine devices;
  devices.com1Device = "COM3";
  devices.com1Named = true;
  auto opened = RecordFile::open(path, devices);
  if (!std::holds_alternative<std::unique_ptr<RecordFile>>(opened)) {
    ADD_FAILURE() << std::get<std::string>(opened);
    return nullptr;
  }
  return std::move(std::get<std::unique_ptr<RecordFile>>(opened));
}

std::vector<std::string> planOf(const std::string& path) {
  const DefinitionList plan = readPlanText(contentsOf(path), "record");
  if (!plan.refusal.empty()) return {plan.refusal};
  std::vector<std::string> lines;
  for (const auto& definition : plan.definitions) lines.push_back(definitionLine(definition));
  return lines;
}

SentenceDefinition definitionOf(const char* line) { return *readDefinitionLine(line).value; }

const DownloadOutcome sent{DownloadOutcome::Kind::SentNotConfirmed, {}};
const std::string goodComment = "# 2026-12-25T11:02:20+01:00  COM3  good\r\n";

TEST(Win32RecordFile, AnEntryStartsOnALineOfItsOwn) {
  const struct {
    const char* name;
    std::string before;
    std::string kept;
    std::vector<std::string> plan;
  } cases[] = {
      {"Notepad's last line", "3 INBOD 1\r\n" + goodComment + "5 SDDBT 3", "3 INBOD 1\r\n" + goodComment + "5 SDDBT 3\n",
       {"3 INBOD 1", "5 SDDBT 3", "4 IIMTW 2"}},
      {"a line no plan can read", "3 INBOD 1\r\n4 IIM", "3 INBOD 1\r\n# 4 IIM   (a line cut short, kept as a comment)\n",
       {"3 INBOD 1", "4 IIMTW 2"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Scratch scratch;
    const std::string path = scratch.file("rec.txt");
    write(path, c.before);
    openRecord(path)->recordDownload(definitionOf("4 IIMTW 2"), 1, sent);
    const std::string text = contentsOf(path);
    EXPECT_EQ(text.substr(0, c.kept.size()), c.kept);
    EXPECT_TRUE(text.substr(c.kept.size()).starts_with("4 IIMTW 2\n# ")) << text;
    EXPECT_EQ(planOf(path), c.plan);
  }
}

TEST(Win32RecordFile, ARecordCutAnywhereInItsLastEntryStaysAPlan) {
  Scratch scratch;
  const std::string path = scratch.file("rec.txt");
  const std::string whole = "3 INBOD 1\n" + goodComment;
  const std::string last = "10 IIMTW 207\n# 2026-12-25T11:04:00+01:00  COM3  sent, not confirmed\n";
  for (std::size_t cut = 0; cut <= last.size(); ++cut) {
    SCOPED_TRACE("cut after " + std::to_string(cut) + " bytes");
    write(path, whole + last.substr(0, cut));
    openRecord(path)->recordDownload(definitionOf("10 SDDBT 3"), 1, sent);
    EXPECT_EQ(planOf(path), (std::vector<std::string>{"3 INBOD 1", "10 SDDBT 3"})) << contentsOf(path);
  }
}

// Editors save by writing a new file and renaming it into place, the old
// one kept as a backup; the open record does not stand in their way, and
// the entries follow the name. (wine refuses to rename over a file that is
// open, which Windows allows when it is shared for deleting, as here.)
TEST(Win32RecordFile, EntriesGoWhereThePathLeadsAfterAnEditorSaved) {
  Scratch scratch;
  const std::string path = scratch.file("rec.txt");
  auto record = openRecord(path);
  record->recordDownload(definitionOf("3 INBOD 1"), 1, sent);

  const std::string saved = scratch.file("rec.tmp");
  write(saved, contentsOf(path) + "# checked by the skipper\r\n");
  ASSERT_TRUE(MoveFileExA(path.c_str(), scratch.file("rec.bak").c_str(), 0)) << GetLastError();
  ASSERT_TRUE(MoveFileExA(saved.c_str(), path.c_str(), 0)) << GetLastError();
  record->recordDownload(definitionOf("4 IIMTW 2"), 1, sent);
  EXPECT_NE(contentsOf(path).find("# checked by the skipper\r\n4 IIMTW 2\n"), std::string::npos) << contentsOf(path);
  EXPECT_EQ(planOf(path), (std::vector<std::string>{"3 INBOD 1", "4 IIMTW 2"}));
}

}  // namespace
}  // namespace kz417
